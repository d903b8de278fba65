/*
 * Sends, loads and claims red packets, which live inside chat messages. Loading and claiming look
 * up the message, take its packet id, ask the server and write the returned detail back through
 * _applyPacketDetail, which also saves the chat and notifies. Sending merges the answered message
 * into the chat instead. Sending and claiming end by refreshing the wallet, and a guard taken
 * before each request keeps late answers out of another session.
 */
#include "mobile/core/api/api_path.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/money.h"
#include "mobile/models/red_packet.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"

namespace {

qsizetype messageIndex(const QList<Message> &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return -1;
}

// Empty stands both for a message without a packet and for a packet without an id; callers treat
// the two alike.
QString packetIdOf(const Message &m)
{
    return m.redPacket ? m.redPacket->packetId : QString();
}

} // namespace

std::optional<Message> ImProvider::_packetMessage(const QString &chatId, const QString &messageId) const
{
    const auto list = _session.messages.byChat.constFind(chatId);
    if (list == _session.messages.byChat.cend())
        return std::nullopt;
    const qsizetype index = messageIndex(*list, messageId);
    if (index < 0)
        return std::nullopt;
    // A copy is returned, so callers can hold it across a wait while the chat's list changes.
    return list->at(index);
}

void ImProvider::_applyPacketDetail(const QString &chatId, const QString &messageId, const QJsonObject &detail)
{
    const auto list = _session.messages.byChat.find(chatId);
    if (list == _session.messages.byChat.end())
        return;
    // The message is looked up again by id, since its position may have changed while the detail
    // was on its way. If it has gone, the detail is dropped.
    const qsizetype index = messageIndex(*list, messageId);
    if (index < 0)
        return;
    const Message &current = list->at(index);
    // The detail is read before the list is touched, so a value that makes it throw leaves the
    // message as it was.
    const RedPacketData data = RedPacketData::fromDetail(detail, packetIdOf(current));
    (*list)[index] = current.copyWith({.redPacket = data});
    // The cache keeps only the packet id; the detail is fetched again after a restart.
    _persistMessages(chatId);
    _notify(ChangeSet::messagesOf(chatId) | ChangeSet::redPackets);
}

QCoro::Task<std::optional<QString>> ImProvider::sendRedPacket(
    QString chatId, double amount, QString clientToken, int count, QString greeting)
{
    // The checks run before any request, and the first that fails decides the text returned.
    if (!canSendMessage(chatId))
        co_return kCannotSendPacket;
    if (!money::isSendable(amount))
        co_return kInvalidAmount;
    if (const std::optional<QString> error = redPacketGreetingError(greeting))
        co_return error;
    const SessionGuard guard = _guard();
    try {
        // The client token is the caller's and is not made here, so the caller decides whether a
        // repeated attempt carries the same one.
        const OrderedJsonObject body{
            {QStringLiteral("amount"), money::fromFen(money::toFen(amount))},
            {QStringLiteral("count"), count},
            {QStringLiteral("greeting"), greeting},
            {QStringLiteral("client_token"), clientToken},
        };
        const QJsonValue answer
            = co_await _api.post(ApiPath("conversations").id(chatId).add("red-packets"), body);
        _ensureLive(guard);
        // An answer that is no object adds no message here, yet the send still counts as done
        // because the request was accepted.
        if (answer.isObject())
            _mergeSentMessage(chatId, _messageFromJson(answer.toObject()));
        // The balance shows the money that left.
        co_await refreshWallet();
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kNetworkFailed, "sendRedPacket");
    }
}

QCoro::Task<void> ImProvider::loadRedPacket(QString chatId, QString messageId)
{
    const std::optional<Message> message = _packetMessage(chatId, messageId);
    if (!message)
        co_return;
    const QString packetId = packetIdOf(*message);
    // Nothing is reported to the caller when there is no packet to ask for.
    if (packetId.isEmpty())
        co_return;
    const SessionGuard guard = _guard();
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("red-packets").id(packetId));
        _ensureLive(guard);
        if (answer.isObject())
            _applyPacketDetail(chatId, messageId, answer.toObject());
    } catch (...) {
        noteFailure(std::current_exception(), "loadRedPacket");
        // The message keeps the packet it carried.
    }
}

QCoro::Task<ClaimResult> ImProvider::claimRedPacket(QString chatId, QString messageId)
{
    const std::optional<Message> message = _packetMessage(chatId, messageId);
    if (!message)
        co_return ClaimResult{std::nullopt, kNoMessage};
    const QString packetId = packetIdOf(*message);
    if (packetId.isEmpty())
        co_return ClaimResult{std::nullopt, kNoPacket};
    const SessionGuard guard = _guard();
    // Declared outside the try so that only the request itself can fail the claim; the answer is
    // read later under a separate catch.
    QJsonValue answer;
    try {
        answer = co_await _api.post(ApiPath("red-packets").id(packetId).add("claim"), QJsonObject{});
        _ensureLive(guard);
    } catch (...) {
        co_return ClaimResult{std::nullopt, failureOf(std::current_exception(), kNetworkFailed, "claimRedPacket")};
    }
    // The claim went through: from here on nothing turns it into a failure.
    std::optional<double> amount;
    bool reload = !answer.isObject();
    if (answer.isObject()) {
        try {
            const QJsonObject detail = answer.toObject();
            amount = json::optReal(detail, QLatin1String("amount"));
            _applyPacketDetail(chatId, messageId, detail);
        } catch (...) {
            noteFailure(std::current_exception(), "claimRedPacket");
            // The amount may have been read before applying the detail threw. It is discarded, so
            // no figure is returned from an answer that could not be read in full.
            amount.reset();
            reload = true;
        }
    }
    // An answer that describes no packet says nothing about its state; reading it as an empty detail
    // would show the packet emptied (all claimed, ¥0.00). It is asked for instead.
    if (reload && guard.live())
        co_await loadRedPacket(chatId, messageId);
    // Asked again because loadRedPacket may have waited. The guard is tested rather than enforced:
    // a throw out here would escape and hide a claim that succeeded.
    if (guard.live())
        co_await refreshWallet();
    // No error means claimed, even without an amount: a readable detail with amount 8.5 returns
    // 8.5, while an answer that is no object returns neither amount nor error.
    co_return ClaimResult{amount, std::nullopt};
}
