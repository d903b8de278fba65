/*
 * Adapts the `chatformat` functions to the values QML passes. Dates may be invalid and numbers
 * arrive as doubles, so validity and range are settled here before the call; the wording itself
 * stays in `chatformat`. `location` is the exception: it parses a location text and returns its
 * parts as a map.
 */
#include "mobile/widgets/chat_format_qml.h"

#include "mobile/core/location/location_payload.h"
#include "mobile/widgets/chat_format.h"

#include <algorithm>
#include <cmath>

QString ChatFormatQml::rowTime(const QDateTime &time) const
{
    return time.isValid() ? chatformat::rowTime(time) : QString();
}

QString ChatFormatQml::dateSeparator(const QDateTime &time) const
{
    // The check belongs here because `chatformat::dateSeparator`, like `chatformat::clock`,
    // formats its argument without testing it.
    return time.isValid() ? chatformat::dateSeparator(time) : QString();
}

QString ChatFormatQml::clock(const QDateTime &time) const
{
    return time.isValid() ? chatformat::clock(time) : QString();
}

QString ChatFormatQml::unreadBadge(int count) const
{
    return chatformat::unreadBadgeText(count);
}

QString ChatFormatQml::newMessageHint(int count) const
{
    return chatformat::newMessageHintText(count);
}

QString ChatFormatQml::voiceLength(double seconds) const
{
    // NaN and infinity are sorted out first: `std::clamp` would let NaN through, and converting it
    // to an integer is undefined.
    if (!std::isfinite(seconds))
        return chatformat::voiceLength(std::nullopt);
    // The bounds keep the conversion within qint64. The formatter then narrows the result to
    // 0..60, so -5 becomes -1 here and "0:00" there.
    return chatformat::voiceLength(static_cast<qint64>(std::clamp(seconds, -1.0, 1e9)));
}

QString ChatFormatQml::fileSize(double bytes) const
{
    if (!std::isfinite(bytes) || bytes < 0)
        return {};
    // 9e15 lies below 2^53, where a double still holds every integer exactly, and well within
    // qint64.
    return chatformat::fileSize(static_cast<qint64>(std::min(bytes, 9e15)));
}

QString ChatFormatQml::pictureCaption(const QString &source) const
{
    return chatformat::pictureCaption(source);
}

QString ChatFormatQml::fileDisplayName(const QString &fileName, const QString &content) const
{
    Message message;
    message.type = MessageType::file;
    message.content = content;
    // An empty name stays unset, and the formatter takes the last path segment of the content
    // instead.
    if (!fileName.isEmpty())
        message.fileName = fileName;
    return chatformat::fileDisplayName(message);
}

QString ChatFormatQml::typingLine(const QString &typingText) const
{
    return chatformat::typingLine(typingText);
}

QString ChatFormatQml::draftLine(const QString &draft) const
{
    return chatformat::draftLine(draft);
}

QVariantMap ChatFormatQml::location(const QString &content) const
{
    const auto payload = LocationPayload::tryParse(content);
    // Text that is not a location yields an empty map, so a caller can tell by a missing `title`.
    if (!payload)
        return {};
    return {{QStringLiteral("title"), payload->displayTitle()},
        {QStringLiteral("coord"), payload->coordLabel()}, {QStringLiteral("latitude"), payload->latitude},
        {QStringLiteral("longitude"), payload->longitude}};
}
