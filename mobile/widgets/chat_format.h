#pragma once

#include "mobile/models/message.h"
#include "mobile/models/red_packet.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The short texts of the conversation views. All of them read local time and "now" through Clock, so
// a test can pin both the instant and the zone.
namespace chatformat {

// Time of a conversation row: "HH:mm" today, "昨天" on the previous calendar day, a weekday name
// within seven whole days (also for a time ahead of now), otherwise "MM/dd"; empty for no time.
QString rowTime(const std::optional<QDateTime> &time);

// The last-message line of a conversation row.
QString previewText(const std::optional<Message> &message);

// Digits up to 99, "99+" above.
QString unreadBadgeText(int count);

// "N条新消息", "99+条新消息" above 99.
QString newMessageHintText(int count);

// Minutes ":" two-digit seconds, with the seconds clamped to 0..60; none reads 0:00.
QString voiceLength(std::optional<qint64> seconds);

// "B" below 1 KiB, "KB" below 1 MiB, "MB" from there on, one decimal for KB and MB.
QString fileSize(qint64 bytes);

// Text of the time line between messages: "HH:mm" today, "昨天 HH:mm" on the previous calendar day,
// else "yyyy年M月d日 HH:mm".
QString dateSeparator(const QDateTime &time);

// "HH:mm" in local time.
QString clock(const QDateTime &time);

// A row gets a time line when it is the first one, or starts another calendar day, or comes five
// whole minutes or more after the row before it.
bool needsDateSeparator(const std::optional<QDateTime> &previous, const QDateTime &current);

// The name a file bubble shows: the file name, else the last path segment of the content; either
// bounded as a message's text is.
QString fileDisplayName(const Message &message);

// The caption of a picture that cannot be shown: the part of the source after its last backslash,
// bounded as a message's text is.
QString pictureCaption(const QString &source);

// The composer draft as a row shows it: trimmed, empty when blank.
QString draftLine(const QString &draft);

// The typing line of a row.
QString typingLine(const QString &typingText);

struct RedPacketCardState {
    QString label;
    bool faded = false;
    bool operator==(const RedPacketCardState &) const = default;
};
RedPacketCardState redPacketCard(const std::optional<RedPacketData> &packet);

} // namespace chatformat
