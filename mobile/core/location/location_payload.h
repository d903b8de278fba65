#pragma once

#include <QString>

#include <optional>

// A location carried by a text message that begins with "📍" or "[loc]"; there is no message type
// of its own.
struct LocationPayload {
    double latitude = 0.0;  // -90 to 90
    double longitude = 0.0; // -180 to 180
    QString title;          // may be empty

    static std::optional<LocationPayload> tryParse(const QString &text);
    // The trimmed title, or "位置".
    QString displayTitle() const;
    // Both coordinates with six decimals joined by ",".
    QString coordLabel() const;

    bool operator==(const LocationPayload &) const = default;
};
