/*
 * Builds red packet records, either bare from an id or filled from the server's detail answer, and
 * answers from them whether a packet is used up and what a user received. It also checks the
 * length of a greeting.
 */
#include "mobile/models/red_packet.h"

#include "mobile/models/graphemes.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/narrow.h"

using namespace Qt::StringLiterals;

RedPacketData RedPacketData::bareReference(const QString &packetId)
{
    RedPacketData d;
    d.packetId = packetId;
    d.totalAmount = 0.0;
    // One share left and status 1 keep isFullyClaimed() false until the detail is known; a count
    // of 0 would report an unopened packet as used up.
    d.remainingCount = 1;
    d.status = 1;
    return d;
}

RedPacketData RedPacketData::fromDetail(const QJsonObject &o, const QString &fallbackId)
{
    RedPacketData d;
    d.packetId = json::anyText(o, "id"_L1, fallbackId);
    d.totalAmount = json::real(o, "total_amount"_L1);
    d.remainingCount = narrowToInt(json::integer(o, "remaining_count"_L1, 0));
    if (const auto claims = json::optArray(o, "claims"_L1)) {
        for (const QJsonValue &v : *claims) {
            // An entry that is not an object is skipped, but a wrong kind inside an entry throws.
            if (v.isObject())
                d.claims.append(redPacketClaimFromJson(v.toObject()));
        }
    }
    d.status = narrowToInt(json::integer(o, "status"_L1, 1));
    // Dropped, but still held to their kind.
    json::optReal(o, "total_count"_L1);
    json::optReal(o, "remaining_amount"_L1);
    return d;
}

bool RedPacketData::isFullyClaimed() const
{
    // The status outranks the count: 2 with three shares left is fully claimed, 3 with none left
    // is not, and 1 with none left is.
    if (status == 2)
        return true;
    if (status == 3 || status == 4)
        return false;
    return remainingCount <= 0;
}

std::optional<double> RedPacketData::amountFor(const QString &userId) const
{
    // The first matching claim wins. A claim of 0.0 is still a value, so isClaimedBy() stays true
    // for it.
    for (const RedPacketClaim &c : claims) {
        if (c.userId == userId)
            return c.amount;
    }
    return std::nullopt;
}

RedPacketClaim redPacketClaimFromJson(const QJsonObject &o)
{
    RedPacketClaim c;
    c.userId = json::anyText(o, "user_id"_L1);
    c.nickname = json::text(o, "nickname"_L1);
    c.amount = json::real(o, "amount"_L1);
    return c;
}

std::optional<QString> redPacketGreetingError(const QString &greeting)
{
    if (graphemes::count(greeting) > kRedPacketGreetingLimit)
        return u"祝福语不能超过 20 个字"_s;
    return std::nullopt;
}
