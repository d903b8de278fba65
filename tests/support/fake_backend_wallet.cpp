/*
 * Keeps an in-memory ledger for a fake server: wallets, payout accounts, withdrawals and red
 * packets, served through routes on the FakeBackend and through direct calls that tests can seed
 * with. Requests are checked first and refused by throwing FakeFailure; once accepted, they move
 * money through _record, which changes a balance and adds its history row together. Money on its
 * way out waits elsewhere: a withdrawal sits in frozenFen until it is reviewed, and a red packet
 * sits in its unclaimed parts until it is claimed or refunded. Expiry has no timer. A packet that
 * is too old is settled when a wallet or that packet is read, or when someone tries to claim it.
 */
#include "support/fake_backend_wallet.h"

#include "mobile/models/clock.h"
#include "mobile/models/money.h"
#include "mobile/models/payout_account.h"
#include "mobile/models/red_packet.h"
#include "support/fake_backend.h"

#include <QJsonArray>
#include <algorithm>

namespace {

// walletJson returns at most this many transactions; the id of the last one, passed as `before`,
// fetches the next page.
constexpr int kWalletPageSize = 50;
constexpr qint64 kMinWithdrawFen = 100;
// The qint64 cast has to come before the multiplication, because 10,000,000,000 does not fit a
// 32-bit int.
constexpr qint64 kMaxRequestFen = qint64(100'000'000) * 100; // a hundred million yuan

QString defaultGreeting()
{
    return QStringLiteral("恭喜发财，大吉大利");
}

// A yuan amount from a request: a JSON number above 0 with at most two decimals.
qint64 requestFen(const QJsonValue &value)
{
    if (!value.isDouble())
        throw FakeFailure{QStringLiteral("请输入有效金额")};
    const double yuan = value.toDouble();
    const qint64 fen = money::toFen(yuan);
    if (fen <= 0)
        throw FakeFailure{QStringLiteral("请输入有效金额")};
    // Keeps every sum of a long-running devserver far from the integer range.
    if (fen > kMaxRequestFen)
        throw FakeFailure{QStringLiteral("金额超出上限")};
    // Converting back exposes lost decimals: 12.34 becomes 1234 fen and returns as 12.34, while
    // 1.005 is half a fen away from both 1.00 and 1.01 and is refused. The tolerance only absorbs
    // floating-point noise.
    if (std::abs(money::fromFen(fen) - yuan) > 1e-9)
        throw FakeFailure{QStringLiteral("金额最多两位小数")};
    return fen;
}

// Converts to the app's own model so that validatePayout and destinationLabel can be applied to
// fake accounts. An empty image leaves r.qrImage at its default instead of assigning empty text.
PayoutAccount asRecord(const FakePayoutAccount &a)
{
    PayoutAccount r;
    r.id = a.id;
    r.type = payoutMethodTypeFromCode(a.type);
    r.holderName = a.holderName;
    r.account = a.account;
    r.bankName = a.bankName;
    r.network = a.network;
    if (!a.qrImage.isEmpty())
        r.qrImage = a.qrImage;
    r.isDefault = a.isDefault;
    return r;
}

// The id goes out as a number, and the withdraw route expects it back as a number, turning it into
// text again to find the account.
QJsonObject accountJson(const FakePayoutAccount &a)
{
    return QJsonObject{
        {QStringLiteral("id"), a.id.toLongLong()},
        {QStringLiteral("type"), a.type},
        {QStringLiteral("holder_name"), a.holderName},
        {QStringLiteral("account"), a.account},
        {QStringLiteral("bank_name"), a.bankName},
        {QStringLiteral("network"), a.network},
        {QStringLiteral("qr_image"), a.qrImage},
        {QStringLiteral("is_default"), a.isDefault},
    };
}

QJsonObject transactionJson(const FakeTransaction &t)
{
    return QJsonObject{
        {QStringLiteral("id"), t.id.toLongLong()},
        {QStringLiteral("amount"), money::fromFen(t.fen)},
        {QStringLiteral("title"), t.title},
        {QStringLiteral("subtitle"), t.subtitle},
        {QStringLiteral("type"), t.type},
        {QStringLiteral("created_at"), FakeBackend::isoTime(t.createdAt)},
    };
}

// reviewed_at is null until a review sets the date. The payment fields appear only for an approved
// request that has been paid.
QJsonObject withdrawalJson(const FakeWithdrawal &w)
{
    QJsonObject o{
        {QStringLiteral("id"), w.id.toLongLong()},
        {QStringLiteral("amount"), money::fromFen(w.fen)},
        {QStringLiteral("status"), w.status},
        {QStringLiteral("payout_status"), w.payoutStatus},
        {QStringLiteral("payout_snapshot"), w.payoutSnapshot},
        {QStringLiteral("reject_reason"), w.rejectReason},
        {QStringLiteral("payout_error"), w.payoutError},
        {QStringLiteral("created_at"), FakeBackend::isoTime(w.createdAt)},
        {QStringLiteral("reviewed_at"),
            w.reviewedAt.isValid() ? QJsonValue(FakeBackend::isoTime(w.reviewedAt)) : QJsonValue()},
    };
    // The review time doubles as the payment time, and the external id is derived from the
    // request: withdrawal 7 gives "P7".
    if (w.status == 2 && w.payoutStatus == 3) {
        o.insert(QStringLiteral("paid_at"), FakeBackend::isoTime(w.reviewedAt));
        o.insert(QStringLiteral("payout_channel"), QStringLiteral("manual"));
        o.insert(QStringLiteral("external_id"), QStringLiteral("P") + w.id);
    }
    return o;
}

} // namespace

// Only a reference is kept, so the backend must outlive this object.
FakeMoney::FakeMoney(FakeBackend &backend)
    : _backend(backend)
{
}

// --- wallets -------------------------------------------------------------------------------------------

FakeWallet &FakeMoney::_wallet(const QString &userId)
{
    // The first use of a user id creates an empty wallet. Map elements do not move on insertion,
    // so a wallet reference stays good while other wallets are added.
    return _wallets[userId];
}

// Unlike _wallet, this creates nothing: a user without a wallet yields null, which balance and
// frozen report as 0.
const FakeWallet *FakeMoney::wallet(const QString &userId) const
{
    auto it = _wallets.find(userId);
    return it == _wallets.end() ? nullptr : &it->second;
}

double FakeMoney::balance(const QString &userId) const
{
    const FakeWallet *w = wallet(userId);
    return w ? money::fromFen(w->balanceFen) : 0.0;
}

double FakeMoney::frozen(const QString &userId) const
{
    const FakeWallet *w = wallet(userId);
    return w ? money::fromFen(w->frozenFen) : 0.0;
}

// Overwrites the spendable balance without a history row, so afterwards the rows need not add up
// to the balance. Frozen money is untouched.
void FakeMoney::setBalance(const QString &userId, double yuan)
{
    _wallet(userId).balanceFen = money::toFen(yuan);
}

// Does not check that the balance covers a debit; callers must do that first. It leaves frozenFen
// alone too. The id comes from the counter that payout accounts and withdrawals also use, so
// transaction ids ascend but may have gaps.
QString FakeMoney::_record(
    FakeWallet &w, qint64 fen, const QString &title, const QString &subtitle, int type, const QDateTime &at)
{
    FakeTransaction t;
    t.id = QString::number(_nextId++);
    t.fen = fen;
    t.title = title;
    t.subtitle = subtitle;
    t.type = type;
    // A caller may backdate a row, so the list is in creation order but not necessarily in date
    // order; walletJson sorts for that reason.
    t.createdAt = at.isValid() ? at : Clock::now();
    w.balanceFen += fen;
    w.transactions.append(t);
    return t.id;
}

// The amount is signed and skips the limits of requestFen, so a negative one lowers the balance,
// even below zero.
QString FakeMoney::addTransaction(const QString &userId, double yuan, const QString &title,
    const QString &subtitle, const QDateTime &at, int type)
{
    return _record(_wallet(userId), money::toFen(yuan), title, subtitle, type, at);
}

// Not a pure read: it settles the packets of every sender, not just this user's, and creates the
// wallet if there is none.
QJsonObject FakeMoney::walletJson(const QString &userId, const QString &before)
{
    // Packets that ran out of time give their money back before anyone reads a balance.
    for (auto &[id, p] : _packets)
        _settle(p, Clock::now());
    const FakeWallet &w = _wallet(userId);
    QList<const FakeTransaction *> sorted;
    for (const FakeTransaction &t : w.transactions)
        sorted.append(&t);
    // Newest first; rows of the same moment by id, so that the paging cursor is exact.
    std::stable_sort(sorted.begin(), sorted.end(), [](const FakeTransaction *a, const FakeTransaction *b) {
        if (a->createdAt != b->createdAt)
            return a->createdAt > b->createdAt;
        // Ids are compared as numbers because as text "9" would rank above "10".
        return a->id.toLongLong() > b->id.toLongLong();
    });
    qsizetype from = 0;
    if (!before.isEmpty()) {
        const auto at = std::find_if(
            sorted.cbegin(), sorted.cend(), [&before](const FakeTransaction *t) { return t->id == before; });
        if (at == sorted.cend())
            throw FakeFailure{QStringLiteral("流水不存在"), 404};
        // The page starts just after the cursor row: if `before` names the row at index 49, this
        // page covers indexes 50 to 99. If it names the oldest row, the page is empty.
        from = (at - sorted.cbegin()) + 1;
    }
    QJsonArray transactions;
    for (qsizetype i = from; i < sorted.size() && transactions.size() < kWalletPageSize; ++i)
        transactions.append(transactionJson(*sorted.at(i)));
    QJsonArray withdrawals;
    // Reverse creation order; unlike transactions, withdrawals are neither sorted by date nor
    // paged.
    for (auto it = w.withdrawals.crbegin(); it != w.withdrawals.crend(); ++it)
        withdrawals.append(withdrawalJson(*it));
    QJsonArray accounts;
    for (const FakePayoutAccount &a : w.accounts)
        accounts.append(accountJson(a));
    return QJsonObject{
        {QStringLiteral("balance"), money::fromFen(w.balanceFen)},
        {QStringLiteral("frozen"), money::fromFen(w.frozenFen)},
        {QStringLiteral("transactions"), transactions},
        {QStringLiteral("withdrawals"), withdrawals},
        {QStringLiteral("accounts"), accounts},
    };
}

// --- payout accounts -----------------------------------------------------------------------------------

void FakeMoney::_validateAccount(const FakePayoutAccount &a) const
{
    // The range is checked before asRecord converts the code, so the conversion here only sees 1
    // to 4.
    if (a.type < 1 || a.type > 4)
        throw FakeFailure{QStringLiteral("收款方式无效")};
    if (const std::optional<QString> error = validatePayout(asRecord(a)))
        throw FakeFailure{*error};
}

void FakeMoney::_makeDefault(FakeWallet &w, const QString &accountId)
{
    // Rewrites the flag on every account, which leaves exactly one default when the id is in the
    // list and none when it is not.
    for (FakePayoutAccount &a : w.accounts)
        a.isDefault = a.id == accountId;
}

// Searches this user's wallet only, so another user's account id is answered with 404 like an
// unknown one. The reference points into a QList: do not use it after accounts are added or
// removed.
FakePayoutAccount &FakeMoney::_ownAccount(const QString &userId, const QString &accountId)
{
    FakeWallet &w = _wallet(userId);
    for (FakePayoutAccount &a : w.accounts) {
        if (a.id == accountId)
            return a;
    }
    throw FakeFailure{QStringLiteral("收款账户不存在"), 404};
}

// Stores the fields as given; the POST route runs _validateAccount before calling this.
QString FakeMoney::addPayoutAccount(const QString &userId, FakePayoutAccount account)
{
    FakeWallet &w = _wallet(userId);
    account.id = QString::number(_nextId++);
    // A user's first account is the default, whatever was asked.
    const bool makeDefault = account.isDefault || w.accounts.isEmpty();
    // The flag is cleared before the append so that only _makeDefault sets it, which also takes it
    // away from the previous default.
    account.isDefault = false;
    w.accounts.append(account);
    if (makeDefault)
        _makeDefault(w, account.id);
    return account.id;
}

// --- withdrawals ---------------------------------------------------------------------------------------

FakeMoney::WithdrawalOutcome FakeMoney::requestWithdrawal(
    const QString &userId, const QString &accountId, double yuan, const QDateTime &at)
{
    // Every check comes before the first change, so a refusal leaves the wallet as it was. The
    // catch below keeps only the message; a status code such as the 404 of an unknown account is
    // dropped.
    try {
        const FakePayoutAccount &a = _ownAccount(userId, accountId);
        const qint64 fen = requestFen(QJsonValue(yuan));
        FakeWallet &w = _wallet(userId);
        if (fen < kMinWithdrawFen)
            throw FakeFailure{QStringLiteral("最低提现 1 元")};
        if (fen > w.balanceFen)
            throw FakeFailure{QStringLiteral("余额不足")};
        FakeWithdrawal r;
        r.id = QString::number(_nextId++);
        r.accountId = a.id;
        r.fen = fen;
        // The destination is stored as text, so editing or deleting the account later does not
        // alter what this request shows.
        r.payoutSnapshot = asRecord(a).destinationLabel();
        r.createdAt = at.isValid() ? at : Clock::now();
        // The amount moves from spendable to frozen: with 10000 fen, withdrawing 3000 leaves a
        // balance of 7000 and 3000 frozen.
        _record(w, -fen, QStringLiteral("提现"), r.payoutSnapshot, 2, r.createdAt);
        w.frozenFen += fen;
        w.withdrawals.append(r);
        return {r.id, std::nullopt};
    } catch (const FakeFailure &f) {
        return {QString(), f.message};
    }
}

void FakeMoney::reviewWithdrawal(const QString &userId, const QString &withdrawalId, int status,
    int payoutStatus, const QString &text, const QDateTime &at)
{
    FakeWallet &w = _wallet(userId);
    for (FakeWithdrawal &r : w.withdrawals) {
        // Only a request still under review can be settled. Reviewing it again, or naming an
        // unknown id, does nothing, so its money cannot leave frozenFen twice.
        if (r.id != withdrawalId || r.status != 1)
            continue;
        r.status = status;
        // A review date earlier than the request is raised to the request's creation time.
        r.reviewedAt = std::max(at.isValid() ? at : Clock::now(), r.createdAt);
        // Frozen money is released whatever the outcome. For 3000 fen taken from 10000, rejection
        // brings the balance back to 10000, while approval leaves 7000 with nothing frozen.
        w.frozenFen -= r.fen;
        if (status == 3) {
            r.rejectReason = text;
            _record(w, r.fen, QStringLiteral("提现退回"), text, 2, r.reviewedAt);
        } else {
            // Any status other than 3 lands here and credits nothing back, whatever the payout
            // status.
            r.payoutStatus = payoutStatus;
            if (payoutStatus == 4)
                r.payoutError = text;
        }
        return;
    }
}

// --- red packets ---------------------------------------------------------------------------------------

FakeRedPacket &FakeMoney::_packet(const QString &packetId)
{
    // Packets are never removed from the map, so the returned reference stays valid as more are
    // sent.
    auto it = _packets.find(packetId);
    if (it == _packets.end())
        throw FakeFailure{QStringLiteral("红包不存在"), 404};
    return it->second;
}

const FakeRedPacket *FakeMoney::redPacket(const QString &packetId) const
{
    auto it = _packets.find(packetId);
    return it == _packets.end() ? nullptr : &it->second;
}

QStringList FakeMoney::redPacketsIn(const QString &conversationId) const
{
    QStringList out;
    // The map is ordered by packet id, so the sending order has to come from _packetOrder. Every
    // id there also has a map entry, because _send adds both; at() relies on that.
    for (const QString &id : _packetOrder) {
        if (_packets.at(id).conversationId == conversationId)
            out.append(id);
    }
    return out;
}

// Returns the unclaimed parts to the sender under either ending status, 3 or 4. Clearing the parts
// means the same money can be neither claimed nor refunded again.
void FakeMoney::_endPacket(FakeRedPacket &p, int status, const QDateTime &at)
{
    p.status = status;
    qint64 rest = 0;
    for (qint64 part : std::as_const(p.parts))
        rest += part;
    p.parts.clear();
    if (rest > 0)
        _record(
            _wallet(p.senderId), rest, QStringLiteral("红包退款"), QStringLiteral("红包过期未领完"), 5, at);
}

void FakeMoney::_settle(FakeRedPacket &p, const QDateTime &now)
{
    // Only open packets qualify, so settling repeatedly is harmless, and a lifetime of zero or
    // less turns expiry off. The refund carries the deadline, not the time of the look: with the
    // default 24 hours, a packet sent Monday 10:00 and first read on Wednesday is refunded as of
    // Tuesday 10:00.
    if (p.status == 1 && _lifetime.count() > 0 && p.createdAt.secsTo(now) >= _lifetime.count())
        _endPacket(p, 4, p.createdAt.addSecs(_lifetime.count()));
}

// Ends the packet regardless of its age; an unknown or already ended packet is ignored.
void FakeMoney::expireRedPacket(const QString &packetId, bool refunded)
{
    auto it = _packets.find(packetId);
    if (it != _packets.end() && it->second.status == 1)
        _endPacket(it->second, refunded ? 4 : 3, Clock::now());
}

// Random parts of at least one fen each that add up to the total exactly; no part is more than twice
// the average of what is left, so the first claimers cannot empty the packet.
QList<qint64> FakeMoney::_split(qint64 fen, int count)
{
    // Needs fen >= count, which _send guarantees. Splitting 100 among 3, the first part is drawn
    // from 1 to min(66, 98) = 66. If it is 40, then 60 is left and the second comes from 1 to
    // min(60, 59) = 59. If that is 25, the last part takes the remaining 35.
    QList<qint64> parts;
    qint64 left = fen;
    for (int n = count; n > 1; --n) {
        // left - (n - 1) holds back one fen for each later part. With 3 fen for 3 parts it is 1,
        // so every part is exactly 1.
        const qint64 most = std::max<qint64>(1, std::min(left * 2 / n, left - (n - 1)));
        const qint64 part = 1 + qint64(_random.bounded(quint64(most)));
        parts.append(std::min(part, left - (n - 1)));
        left -= parts.last();
    }
    parts.append(left);
    return parts;
}

FakeRedPacket &FakeMoney::_send(
    const QString &senderId, const QString &conversationId, const QJsonObject &b, const QDateTime &at)
{
    FakeConversation &c = _backend._memberConversation(conversationId, senderId);
    // Tokens are matched per sender, and a match returns the earlier packet before the amount or
    // balance is looked at. Sends without a token are never matched, so each one creates a new
    // packet.
    const QString token = b.value(QStringLiteral("client_token")).toString();
    // A retried send carries the token of the first attempt and must not pay twice.
    if (!token.isEmpty()) {
        for (auto &[id, p] : _packets) {
            if (p.senderId == senderId && p.clientToken == token)
                return p;
        }
    }
    const qint64 fen = requestFen(b.value(QStringLiteral("amount")));
    const QJsonValue countValue = b.value(QStringLiteral("count"));
    // A missing or null count means 1. Text or a fraction such as 2.5 turns into 0 and is refused
    // below.
    const int count = countValue.isUndefined() || countValue.isNull() ? 1 : countValue.toInt(0);
    if (count < 1)
        throw FakeFailure{QStringLiteral("红包个数至少 1 个")};
    if (c.type != 2 && count != 1)
        throw FakeFailure{QStringLiteral("单聊红包只能发 1 个")};
    if (c.type == 2 && count > c.memberIds.size())
        throw FakeFailure{QStringLiteral("红包个数不能超过群人数")};
    // Each part needs at least one fen, so 2 fen for 3 parts is refused; _split depends on this.
    if (fen < count)
        throw FakeFailure{QStringLiteral("单个红包不能少于 0.01 元")};
    QString greeting = b.value(QStringLiteral("greeting")).toString().trimmed();
    if (greeting.isEmpty())
        greeting = defaultGreeting();
    if (const std::optional<QString> error = redPacketGreetingError(greeting))
        throw FakeFailure{*error};
    if (c.type == 2) {
        const FakeMemberState &me = c.members[senderId];
        // Admins and the owner may send while the whole group is muted, but a mute on the sender
        // personally stops them as well.
        const bool admin = senderId == c.ownerId || me.role == 1 || me.role == 2;
        if (me.groupMuted || (c.muteAll && !admin))
            throw FakeFailure{QStringLiteral("你已被禁言")};
    } else {
        // In a direct chat it is the recipient's block on the sender that counts, not the other
        // way round.
        for (const QString &peer : c.memberIds) {
            if (peer != senderId && _backend._blocked(peer, senderId))
                throw FakeFailure{QStringLiteral("对方已拒收你的消息")};
        }
    }
    FakeWallet &w = _wallet(senderId);
    // The last check before anything changes, so a refused send costs nothing and posts no
    // message.
    if (fen > w.balanceFen)
        throw FakeFailure{QStringLiteral("余额不足，请先充值")};

    FakeRedPacket p;
    p.id = FakeBackend::newObjectId();
    p.conversationId = c.id;
    p.senderId = senderId;
    p.clientToken = token;
    p.totalFen = fen;
    p.totalCount = count;
    // The shares are fixed at sending time; claiming only takes the next one in line.
    p.parts = _split(fen, count);
    p.createdAt = at.isValid() ? at : Clock::now();
    _record(w, -fen, QStringLiteral("发红包"), greeting, 3, p.createdAt);

    FakeMessage m;
    m.senderId = senderId;
    m.content = greeting;
    m.type = 6;
    m.createdAt = p.createdAt;
    // The message carries only the packet id. Status and claims change later and are read through
    // the red packet routes.
    m.extra.insert(QStringLiteral("red_packet"), QJsonObject{{QStringLiteral("packet_id"), p.id}});
    // The message is appended before the packet is stored because the packet needs the new
    // message's id, which the send route uses to build its answer.
    p.messageId = _backend._appendMessage(c, std::move(m)).id;
    const QString id = p.id;
    _packetOrder.append(id);
    // Returns the element stored in the map, not the local p, which has been moved from.
    return _packets[id] = std::move(p);
}

// Builds the same body as a request but without a client_token, so repeating a call sends and
// charges again. A refusal is logged and gives an empty id.
QString FakeMoney::sendRedPacketAs(const QString &senderId, const QString &conversationId, double yuan,
    int count, const QString &greeting, const QDateTime &at)
{
    try {
        const QJsonObject body{{QStringLiteral("amount"), yuan}, {QStringLiteral("count"), count},
            {QStringLiteral("greeting"), greeting}};
        return _send(senderId, conversationId, body, at).id;
    } catch (const FakeFailure &f) {
        qWarning("red packet refused: %s", qPrintable(f.message));
        return {};
    }
}

qint64 FakeMoney::_claim(const QString &userId, FakeRedPacket &p, const QDateTime &now)
{
    FakeConversation &c = _backend._memberConversation(p.conversationId, userId);
    // Settling first turns an overdue packet into a refunded one, so it cannot be claimed merely
    // because nobody had looked at it since its deadline.
    _settle(p, now);
    // The sender may take a share in a group, but not from a packet sent in a direct chat.
    if (c.type != 2 && userId == p.senderId)
        throw FakeFailure{QStringLiteral("不能领取自己发的红包"), 403};
    // Checked before the packet's status, so someone who already has a share is told so even after
    // the packet has run out or expired.
    for (const FakeRedPacketClaim &claim : std::as_const(p.claims)) {
        if (claim.userId == userId)
            throw FakeFailure{QStringLiteral("你已经领过这个红包了")};
    }
    if (p.status == 3)
        throw FakeFailure{QStringLiteral("红包已过期")};
    if (p.status == 4)
        throw FakeFailure{QStringLiteral("红包已退回")};
    if (p.status == 2 || p.parts.isEmpty())
        throw FakeFailure{QStringLiteral("红包已被领完")};
    // While a packet is open, its claims and remaining parts add up to totalFen; the amount taken
    // here moves from one list to the other.
    const qint64 fen = p.parts.takeFirst();
    p.claims.append(FakeRedPacketClaim{userId, fen, now});
    // Leaving status 1 with the last part keeps _settle from later marking a fully claimed packet
    // as refunded.
    if (p.parts.isEmpty())
        p.status = 2;
    const FakeAccount *sender = _backend.user(p.senderId);
    _record(_wallet(userId), fen, QStringLiteral("领取红包"),
        QStringLiteral("来自 ") + (sender ? sender->nickname : QString()), 4, now);
    return fen;
}

// Every refusal, including an unknown packet id, becomes nullopt and the reason is lost.
std::optional<double> FakeMoney::claimRedPacketAs(
    const QString &userId, const QString &packetId, const QDateTime &at)
{
    try {
        return money::fromFen(_claim(userId, _packet(packetId), at.isValid() ? at : Clock::now()));
    } catch (const FakeFailure &) {
        return std::nullopt;
    }
}

// Does not settle the packet itself, so a caller that needs the current state must do that first,
// as both packet routes do.
QJsonObject FakeMoney::redPacketJson(const FakeRedPacket &p) const
{
    const FakeConversation *c = _backend.conversation(p.conversationId);
    QJsonArray claims;
    for (const FakeRedPacketClaim &claim : p.claims) {
        // The name the claimer has in the group, else the nickname.
        QString name;
        if (c) {
            if (auto m = c->members.find(claim.userId); m != c->members.end())
                name = m->second.groupNickname;
        }
        if (name.isEmpty()) {
            const FakeAccount *a = _backend.user(claim.userId);
            name = a ? a->nickname : QString();
        }
        claims.append(QJsonObject{{QStringLiteral("user_id"), claim.userId},
            {QStringLiteral("nickname"), name}, {QStringLiteral("amount"), money::fromFen(claim.fen)}});
    }
    // Counts unclaimed parts only. An expired packet therefore shows 0 remaining even when its
    // claims add up to less than the total.
    qint64 rest = 0;
    for (qint64 part : p.parts)
        rest += part;
    return QJsonObject{
        {QStringLiteral("id"), p.id},
        {QStringLiteral("total_amount"), money::fromFen(p.totalFen)},
        {QStringLiteral("total_count"), p.totalCount},
        {QStringLiteral("remaining_count"), p.parts.size()},
        {QStringLiteral("remaining_amount"), money::fromFen(rest)},
        {QStringLiteral("status"), p.status},
        {QStringLiteral("claims"), claims},
    };
}

// --- routes --------------------------------------------------------------------------------------------

void FakeMoney::installRoutes()
{
    using Call = FakeBackend::Call;
    // The handlers capture this, so the object must stay alive and in place for as long as the
    // backend can call them.
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");

    _backend.route(get, QStringLiteral("/api/v1/wallet"), [this](Call &call) {
        return FakeReply::ok(walletJson(call.userId, call.query(QStringLiteral("before"))));
    });

    _backend.route(post, QStringLiteral("/api/v1/wallet/recharge"), [this](Call &call) {
        // A recharge is credited at once, with no pending state; only the amount rules of
        // requestFen apply.
        const qint64 fen = requestFen(call.body().value(QStringLiteral("amount")));
        _record(
            _wallet(call.userId), fen, QStringLiteral("充值"), QStringLiteral("余额充值"), 1, Clock::now());
        return FakeReply::ok(walletJson(call.userId));
    });

    _backend.route(post, QStringLiteral("/api/v1/wallet/withdraw"), [this](Call &call) {
        const QJsonValue id = call.body().value(QStringLiteral("payout_account_id"));
        if (!id.isDouble())
            throw FakeFailure{QStringLiteral("请选择收款账户")};
        const QJsonValue amount = call.body().value(QStringLiteral("amount"));
        if (!amount.isDouble())
            throw FakeFailure{QStringLiteral("请输入有效金额")};
        const WithdrawalOutcome outcome
            = requestWithdrawal(call.userId, QString::number(id.toInteger()), amount.toDouble());
        // requestWithdrawal reports a refusal as a value, so it is thrown again here to match how
        // the other routes refuse.
        if (outcome.error)
            throw FakeFailure{*outcome.error};
        return FakeReply::ok(walletJson(call.userId));
    });

    // Blanks fields that do not belong to the chosen type: a payee code (2) keeps no account text,
    // and only type 4 keeps a network. A missing type becomes 0, which _validateAccount rejects.
    const auto accountFromBody = [](const QJsonObject &b) {
        FakePayoutAccount a;
        a.type = b.value(QStringLiteral("type")).toInt(0);
        a.holderName = b.value(QStringLiteral("holder_name")).toString().trimmed();
        a.account = b.value(QStringLiteral("account")).toString().trimmed();
        a.bankName = b.value(QStringLiteral("bank_name")).toString().trimmed();
        a.network = b.value(QStringLiteral("network")).toString().trimmed().toUpper();
        a.qrImage = b.value(QStringLiteral("qr_image")).toString().trimmed();
        a.isDefault = b.value(QStringLiteral("is_default")).toBool();
        if (a.type == 3)
            a.account = cleanCardNumber(a.account);
        if (a.type == 2)
            a.account.clear();
        if (a.type != 4)
            a.network.clear();
        return a;
    };

    _backend.route(post, QStringLiteral("/api/v1/payout-accounts"), [this, accountFromBody](Call &call) {
        const FakePayoutAccount a = accountFromBody(call.body());
        _validateAccount(a);
        const QString id = addPayoutAccount(call.userId, a);
        // Read back from the wallet because the stored default flag can differ from the request: a
        // first account sent with is_default false is answered with true.
        return FakeReply::ok(accountJson(_ownAccount(call.userId, id)));
    });

    _backend.route(QStringLiteral("PUT"), QStringLiteral("/api/v1/payout-accounts/([^/]+)"),
        [this, accountFromBody](Call &call) {
            FakePayoutAccount &held = _ownAccount(call.userId, call.args.at(0));
            FakePayoutAccount a = accountFromBody(call.body());
            // Validated before held is overwritten, so a refused edit leaves the stored account
            // unchanged.
            _validateAccount(a);
            a.id = held.id;
            const bool makeDefault = a.isDefault;
            // The id and the current flag carry over from the stored account. Sending is_default
            // false therefore cannot leave the user without a default; the flag moves only when
            // another account claims it.
            a.isDefault = held.isDefault;
            held = a;
            if (makeDefault)
                _makeDefault(_wallet(call.userId), held.id);
            return FakeReply::ok(accountJson(_ownAccount(call.userId, a.id)));
        });

    _backend.route(
        QStringLiteral("DELETE"), QStringLiteral("/api/v1/payout-accounts/([^/]+)"), [this](Call &call) {
            const FakePayoutAccount &held = _ownAccount(call.userId, call.args.at(0));
            // The flag and id are copied out first because held refers to the element that
            // removeIf is about to delete.
            const bool wasDefault = held.isDefault;
            FakeWallet &w = _wallet(call.userId);
            const QString id = held.id;
            w.accounts.removeIf([&id](const FakePayoutAccount &a) { return a.id == id; });
            // The oldest remaining account takes over as default.
            if (wasDefault && !w.accounts.isEmpty())
                _makeDefault(w, w.accounts.first().id);
            return FakeReply::ok();
        });

    _backend.route(post, QStringLiteral("/api/v1/conversations/([^/]+)/red-packets"), [this](Call &call) {
        // The empty date means now. For a retried token this is the earlier packet, so the answer
        // shows the original message again.
        const FakeRedPacket &p = _send(call.userId, call.args.at(0), call.body(), {});
        const std::optional<FakeMessage> m = _backend.message(p.conversationId, p.messageId);
        if (!m)
            throw FakeFailure{QStringLiteral("消息不存在"), 404};
        return FakeReply::ok(_backend.messageJson(*m, call.userId));
    });

    _backend.route(get, QStringLiteral("/api/v1/red-packets/([^/]+)"), [this](Call &call) {
        FakeRedPacket &p = _packet(call.args.at(0));
        _backend._memberConversation(p.conversationId, call.userId);
        // Reading a packet can change money: if it is overdue, the refund reaches the sender's
        // wallet here, whoever asks.
        _settle(p, Clock::now());
        return FakeReply::ok(redPacketJson(p));
    });

    _backend.route(post, QStringLiteral("/api/v1/red-packets/([^/]+)/claim"), [this](Call &call) {
        FakeRedPacket &p = _packet(call.args.at(0));
        const qint64 fen = _claim(call.userId, p, Clock::now());
        // Built after the claim, so it already includes this user's share and shows status 2 if
        // that was the last part. The added amount is this user's share alone.
        QJsonObject answer = redPacketJson(p);
        answer.insert(QStringLiteral("amount"), money::fromFen(fen));
        return FakeReply::ok(answer);
    });
}
