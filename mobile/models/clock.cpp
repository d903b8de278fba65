/*
 * Supplies the current and local time from two process-wide overrides or else the system, and
 * converts ISO-8601 text to and from QDateTime. now() and parse() both finish in toLocal(), so a
 * pinned zone shapes what they return.
 */
#include "mobile/models/clock.h"

#include <QRegularExpression>

namespace {
std::optional<QDateTime> g_fixedNow;
std::optional<QTimeZone> g_zone;
} // namespace

QDateTime Clock::now()
{
    if (g_fixedNow)
        return toLocal(*g_fixedNow);
    return toLocal(QDateTime::currentDateTimeUtc());
}

QTimeZone Clock::zone() { return g_zone ? *g_zone : QTimeZone::systemTimeZone(); }

QDateTime Clock::toLocal(const QDateTime &t)
{
    if (!t.isValid())
        return t;
    if (!g_zone)
        return t.toLocalTime();
    return t.toTimeZone(*g_zone);
}

void Clock::setNow(std::optional<QDateTime> fixed) { g_fixedNow = std::move(fixed); }
void Clock::setZone(std::optional<QTimeZone> zone) { g_zone = std::move(zone); }

namespace isotime {

std::optional<QDateTime> parse(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Qt reads at most milliseconds; servers send microseconds or nanoseconds, so cut the fraction.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto m = re.match(text);
    QDateTime dt;
    if (m.hasMatch()) {
        QString time = m.captured(2);
        // Seconds are optional in the pattern; 09:30 becomes 09:30:00 to fit the format used
        // below.
        if (time.size() == 5)
            time += QStringLiteral(":00");
        QString frac = m.captured(3);
        int ms = 0;
        if (!frac.isEmpty())
            ms = frac.left(3).leftJustified(3, QLatin1Char('0')).toInt();
        const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
        QTime tm = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
        // The pattern checks only the number of digits, so month 13 or hour 25 gets this far and
        // is refused here.
        if (!date.isValid() || !tm.isValid())
            return std::nullopt;
        tm = tm.addMSecs(ms);
        const QString zone = m.captured(4);
        if (zone.isEmpty()) {
            dt = QDateTime(date, tm, Clock::zone());
        } else if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
            dt = QDateTime(date, tm, QTimeZone::utc());
        } else {
            QString z = zone;
            // Without the colon both spellings share the same positions: +05:30 becomes +0530, 5
            // hours and 30 minutes, or 19800 seconds. A bare +08 has no minutes and gives 28800.
            z.remove(QLatin1Char(':'));
            const int sign = z.startsWith(QLatin1Char('-')) ? -1 : 1;
            const int hh = z.mid(1, 2).toInt();
            const int mm = z.size() >= 5 ? z.mid(3, 2).toInt() : 0;
            dt = QDateTime(date, tm, QTimeZone(sign * (hh * 3600 + mm * 60)));
        }
    } else {
        // Other shapes, such as a date alone, are left to Qt's own ISO parser.
        dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    }
    if (!dt.isValid())
        return std::nullopt;
    return Clock::toLocal(dt);
}

QString toUtcText(const QDateTime &t)
{
    // The conversion must come first, since the "Z" is appended as plain text whatever the zone.
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace isotime
