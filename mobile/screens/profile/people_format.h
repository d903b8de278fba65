#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class ImProvider;

namespace people {

// The offline presence line: "离线" without a time, else whole minutes, hours or days since then,
// truncated ("0 分钟前在线" for half a minute).
QString lastSeenText(const std::optional<QDateTime> &lastSeen, const QDateTime &now);
// "在线" for someone online, whatever their last-seen time; else lastSeenText.
QString statusText(bool online, const std::optional<QDateTime> &lastSeen, const QDateTime &now);

// Why a private call the user places cannot start, checked in the order the call signalling checks:
// the server's switch for that kind of call, a call already running, and this platform, which has no
// call media for calls the user places. Never empty: the desktop refuses every such call.
QString privateCallRefusal(const ImProvider &provider, bool video);

} // namespace people
