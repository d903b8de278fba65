/*
 * Builds the short texts of a call history entry. label() appends the output of duration() to the
 * direction and medium, while time() works alone and is given the current moment instead of
 * reading a clock.
 */
#include "call_history_format.h"

#include <QLocale>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace call_history_format {

QString time(const QDateTime &at, const QDateTime &now)
{
    // Truncated toward zero, so a time up to a day ahead still counts as today.
    const qint64 days = at.msecsTo(now) / (24LL * 3600 * 1000);
    const QLocale locale;
    if (days == 0)
        return locale.toString(at, u"HH:mm"_s);
    // 47 hours give 1 and land here, 48 hours give 2 and fall through to the date.
    if (days == 1)
        return u"昨天"_s;
    return locale.toString(at, u"MM/dd HH:mm"_s);
}

QString duration(qint64 seconds)
{
    // A negative length is raised to zero and shows as 00:00.
    const qint64 s = std::max<qint64>(0, seconds);
    return QString::number(s / 60).rightJustified(2, u'0') + u':' + QString::number(s % 60).rightJustified(2, u'0');
}

QString label(const CallRecord &record)
{
    // Any type other than incoming or missed reads as dialled out.
    const QString direction = record.type == CallType::incoming ? u"来电"_s
        : record.type == CallType::missed                       ? u"未接"_s
                                                                : u"拨出"_s;
    const QString medium = record.media == CallMedia::video ? u"视频"_s : u"语音"_s;
    QString out = direction + u" ("_s + medium + u')';
    if (record.durationSeconds >= 1)
        out += u" · "_s + duration(record.durationSeconds);
    return out;
}

} // namespace call_history_format
