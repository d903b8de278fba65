/*
 * Turns message data, times and counts into the short texts of the conversation views. The
 * functions keep no state between calls and depend on nothing but their arguments and Clock. Times
 * are converted to local time before their dates are compared, since the calendar day decides
 * between the formats. Text that comes from a message goes through `boundedText` before it is
 * returned, except for the fixed recall notice.
 */
#include "mobile/widgets/chat_format.h"

#include "mobile/models/bounded_text.h"
#include "mobile/models/clock.h"

#include <algorithm>
#include <array>

namespace chatformat {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;

// The previous calendar day, not "midnight minus 24 hours": on the day after clocks spring forward
// the latter lands two dates back and would label the wrong day as yesterday.
bool isYesterday(const QDate &date, const QDate &today)
{
    return date == today.addDays(-1);
}

} // namespace

QString clock(const QDateTime &time)
{
    return Clock::toLocal(time).toString(QStringLiteral("HH:mm"));
}

QString rowTime(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return {};
    const QDateTime now = Clock::now();
    const QDateTime local = Clock::toLocal(*time);
    const QDate today = now.date();
    const QDate date = local.date();
    if (date == today)
        return local.toString(QStringLiteral("HH:mm"));
    if (isYesterday(date, today))
        return QStringLiteral("昨天");
    // Elapsed time truncated towards zero, so anything ahead of now counts as within the week.
    const qint64 wholeDays = (now.toMSecsSinceEpoch() - local.toMSecsSinceEpoch()) / kMsPerDay;
    // A time 6 days and 23 hours back gives 6 and reads as a weekday; exactly 7 days back gives 7
    // and reads as a date.
    if (wholeDays < 7) {
        static const std::array<QString, 7> names{QStringLiteral("周一"), QStringLiteral("周二"),
            QStringLiteral("周三"), QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
            QStringLiteral("周日")};
        // `dayOfWeek` runs from 1 for Monday to 7 for Sunday, hence the shift by one. The date is
        // valid here because an invalid time has returned above.
        return names[date.dayOfWeek() - 1];
    }
    return local.toString(QStringLiteral("MM/dd"));
}

QString previewText(const std::optional<Message> &message)
{
    if (!message)
        return QStringLiteral("暂无消息");
    static const QString recalled = QStringLiteral("消息已撤回");
    // Recall is recognised by the content alone and before the type is looked at, so the notice
    // appears without the "你: " prefix and without an icon, also for one's own message.
    if (message->content == recalled)
        return recalled;
    const QString prefix = message->isOutgoing() ? QStringLiteral("你: ") : QString();
    switch (message->type) {
    case MessageType::text:
    case MessageType::sticker:
        return prefix + boundedText(message->content);
    case MessageType::image:
        return prefix + QStringLiteral("📷 图片");
    case MessageType::voice:
        return prefix + QStringLiteral("🎤 语音消息");
    case MessageType::file:
        // A missing name and an empty one both fall back to the generic word.
        return prefix + QStringLiteral("📎 ")
            + (message->fileName && !message->fileName->isEmpty() ? boundedText(*message->fileName)
                                                                  : QStringLiteral("文件"));
    case MessageType::redPacket:
        return prefix + QStringLiteral("🧧 ") + boundedText(message->content);
    }
    // Reached for a type value outside the cases above, which then shows its content like a text.
    return prefix + boundedText(message->content);
}

QString unreadBadgeText(int count)
{
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QString newMessageHintText(int count)
{
    return (count > 99 ? QStringLiteral("99+") : QString::number(count)) + QStringLiteral("条新消息");
}

QString voiceLength(std::optional<qint64> seconds)
{
    // 75 seconds are cut to 60 and read "1:00", 7 read "0:07", and a negative length reads "0:00".
    const qint64 s = std::clamp<qint64>(seconds.value_or(0), 0, 60);
    return QString::number(s / 60) + QLatin1Char(':')
        + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString fileSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    // The division is by a floating-point number to keep the fraction: 1536 bytes read "1.5 KB".
    if (bytes < 1024 * 1024)
        return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

QString dateSeparator(const QDateTime &time)
{
    const QDateTime local = Clock::toLocal(time);
    const QDate today = Clock::now().date();
    const QString hm = local.toString(QStringLiteral("HH:mm"));
    // A date ahead of today matches neither this test nor the next and gets the full date.
    if (local.date() == today)
        return hm;
    if (isYesterday(local.date(), today))
        return QStringLiteral("昨天 ") + hm;
    return local.toString(QStringLiteral("yyyy年M月d日 ")) + hm;
}

bool needsDateSeparator(const std::optional<QDateTime> &previous, const QDateTime &current)
{
    if (!previous)
        return true;
    const QDateTime before = Clock::toLocal(*previous);
    const QDateTime after = Clock::toLocal(current);
    // The day is tested before the distance, so 23:59 followed by 00:01 gets a line although only
    // two minutes passed.
    if (before.date() != after.date())
        return true;
    // Division drops the started minute: 4 minutes 59 seconds give 4 and no line, 5 minutes give 5
    // and a line. A message stamped earlier than its predecessor on the same day gives zero or
    // less, so no line either.
    const qint64 wholeMinutes = (after.toMSecsSinceEpoch() - before.toMSecsSinceEpoch()) / 60'000;
    return wholeMinutes >= 5;
}

QString fileDisplayName(const Message &message)
{
    if (message.fileName && !message.fileName->isEmpty())
        return boundedText(*message.fileName);
    // Without a slash `lastIndexOf` returns -1, so the cut starts at 0 and keeps the whole
    // content.
    return boundedText(message.content.mid(message.content.lastIndexOf(QLatin1Char('/')) + 1));
}

// Only backslashes separate here; a source with forward slashes alone is kept whole up to the
// bound.
QString pictureCaption(const QString &source)
{
    // The source is whatever the sender put there, of any length; the caption is laid out in the bubble.
    return boundedText(source.mid(source.lastIndexOf(QLatin1Char('\\')) + 1));
}

QString draftLine(const QString &draft)
{
    return draft.trimmed();
}

QString typingLine(const QString &typingText)
{
    return typingText.isEmpty() ? QStringLiteral("正在输入...") : typingText;
}

RedPacketCardState redPacketCard(const std::optional<RedPacketData> &packet)
{
    if (!packet)
        return {QStringLiteral("查看红包"), false};
    // Expiry is tested before the claims, so a packet that is both expired and fully claimed reads
    // as expired.
    if (packet->status == 3 || packet->status == 4)
        return {QStringLiteral("红包已过期"), true};
    if (packet->isFullyClaimed())
        return {QStringLiteral("红包已领完"), true};
    return {QStringLiteral("查看红包"), false};
}

} // namespace chatformat
