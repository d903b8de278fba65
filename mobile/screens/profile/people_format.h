#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class ImProvider;

namespace people {

// The offline presence line: "离线" without a time, else whole minutes, hours or days since then,
// truncated ("0 分钟前在线" for half a minute).
QString lastSeenText(const std::optional<QDateTime> &lastSeen, const QDateTime &now);
// "在线" for someone online, whatever their last-seen time; else lastSeenText.
QString statusText(bool online, const std::optional<QDateTime> &lastSeen, const QDateTime &now);

// How placing a private call from a people page ended: an error to show, or the session of the call
// now in progress (empty when the provider holds none by the time the answer came).
struct PrivateCallStart {
    std::optional<QString> error;
    QString sessionId;
};

// Places a voice or video call to `peerId` through the call signalling, which checks the server's
// switches, a call already running and what this platform can do, in that order.
QCoro::Task<PrivateCallStart> placePrivateCall(
    QPointer<ImProvider> provider, QString peerId, QString conversationRef, bool video);

// How opening the private conversation with someone from a people page ended: an error to show, or
// the conversation to push.
struct PrivateChatOpen {
    std::optional<QString> error;
    QString chatId;
};

// Finds or makes the private conversation with `userId`; an answer that names no conversation is a
// failure too.
QCoro::Task<PrivateChatOpen> openPrivateChat(QPointer<ImProvider> provider, QString userId);

} // namespace people
