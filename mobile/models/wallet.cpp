#include "mobile/models/wallet.h"

#include "mobile/models/clock.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/narrow.h"

using namespace Qt::StringLiterals;

static QDateTime timeOrNow(const QJsonObject &o, QLatin1StringView key)
{
    return isotime::parse(json::text(o, key)).value_or(Clock::now());
}

WalletTransaction txFromJson(const QJsonObject &o)
{
    WalletTransaction t;
    t.id = json::anyText(o, "id"_L1);
    t.amount = json::real(o, "amount"_L1);
    t.title = json::text(o, "title"_L1);
    t.subtitle = json::text(o, "subtitle"_L1);
    t.createdAt = timeOrNow(o, "created_at"_L1);
    // Keys the record drops must still be of their kind, or the answer is not what we think it is.
    json::optInteger(o, "type"_L1);
    return t;
}

WithdrawRequest withdrawFromJson(const QJsonObject &o)
{
    WithdrawRequest w;
    w.amount = json::real(o, "amount"_L1);
    w.status = narrowToInt(json::integer(o, "status"_L1, 1));
    w.payoutSnapshot = json::text(o, "payout_snapshot"_L1);
    w.rejectReason = json::text(o, "reject_reason"_L1);
    w.createdAt = timeOrNow(o, "created_at"_L1);
    w.payoutStatus = narrowToInt(json::integer(o, "payout_status"_L1, 0));
    w.payoutError = json::text(o, "payout_error"_L1);
    // Keys the record drops must still be of their kind.
    json::optText(o, "reviewed_at"_L1);
    json::optText(o, "paid_at"_L1);
    json::optText(o, "payout_channel"_L1);
    json::optText(o, "external_id"_L1);
    return w;
}
