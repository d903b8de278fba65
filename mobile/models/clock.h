#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <optional>

// The client's notion of "now" and of local time. Tests pin both so that formatted times, expiry and
// ordering are exact; production reads the system clock and zone.
class Clock {
public:
    static QDateTime now();
    static QTimeZone zone();
    // Converts any point in time to the client's local time.
    static QDateTime toLocal(const QDateTime &t);

    static void setNow(std::optional<QDateTime> fixed);
    static void setZone(std::optional<QTimeZone> zone);
};

// Restores the real clock and zone when a test scope ends.
class ScopedClock {
public:
    explicit ScopedClock(const QDateTime &fixed, std::optional<QTimeZone> zone = std::nullopt)
    {
        Clock::setNow(fixed);
        if (zone)
            Clock::setZone(zone);
    }
    ~ScopedClock()
    {
        Clock::setNow(std::nullopt);
        Clock::setZone(std::nullopt);
    }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

// ISO-8601 reading and writing shared by every record: a trailing "Z" or offset means UTC, no offset
// means local time; the result is always in the client's local time.
namespace isotime {
std::optional<QDateTime> parse(const QString &text);
// UTC, with milliseconds, and microseconds when they are not zero (QDateTime holds milliseconds).
QString toUtcText(const QDateTime &t);
} // namespace isotime
