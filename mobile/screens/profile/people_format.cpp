/*
 * Words a person's presence and starts calls and chats for the people pages. Both coroutines turn
 * the provider's answer into a small result, in which an error is a text ready to show. They take
 * a QPointer, so a provider destroyed during a wait can be noticed.
 */
#include "people_format.h"

#include "mobile/providers/im_provider.h"

using namespace Qt::Literals::StringLiterals;

namespace people {

QString lastSeenText(const std::optional<QDateTime> &lastSeen, const QDateTime &now)
{
    if (!lastSeen || !lastSeen->isValid())
        return u"离线"_s;
    // A time ahead of our clock (another device's skew) reads as just now.
    const qint64 seconds = std::max<qint64>(0, lastSeen->secsTo(now));
    // Each step divides the whole number before it and drops the rest: 90 minutes read as 1 hour,
    // 47 hours as 1 day.
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + u" 分钟前在线"_s;
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + u" 小时前在线"_s;
    return QString::number(hours / 24) + u" 天前在线"_s;
}

QString statusText(bool online, const std::optional<QDateTime> &lastSeen, const QDateTime &now)
{
    return online ? u"在线"_s : lastSeenText(lastSeen, now);
}

QCoro::Task<PrivateCallStart> placePrivateCall(
    QPointer<ImProvider> provider, QString peerId, QString conversationRef, bool video)
{
    if (!provider)
        co_return PrivateCallStart{.error = std::nullopt, .sessionId = QString()};
    std::optional<QString> error;
    // Two statements: g++ 12 miscompiles co_await on a conditional of two tasks.
    if (video)
        error = co_await provider->startVideoCall(peerId, conversationRef);
    else
        error = co_await provider->startVoiceCall(peerId, conversationRef);
    // The provider may have gone during the wait, so it is tested again before `activeCall`. In
    // that case both error and session can be empty, and callers must expect that.
    if (error || !provider)
        co_return PrivateCallStart{.error = error, .sessionId = QString()};
    const auto &call = provider->activeCall();
    co_return PrivateCallStart{.error = std::nullopt, .sessionId = call ? call->sessionId : QString()};
}

QCoro::Task<PrivateChatOpen> openPrivateChat(QPointer<ImProvider> provider, QString userId)
{
    const ChatOpenResult result = co_await provider->openPrivateChat(userId);
    if (result.error)
        co_return PrivateChatOpen{.error = result.error, .chatId = QString()};
    // A missing and an empty id are both turned into an error, so a result without error always
    // carries a usable `chatId`.
    if (!result.chatId || result.chatId->isEmpty())
        co_return PrivateChatOpen{.error = u"无法打开会话"_s, .chatId = QString()};
    co_return PrivateChatOpen{.error = std::nullopt, .chatId = *result.chatId};
}

} // namespace people
