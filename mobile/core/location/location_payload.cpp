/*
 * Recognises a location in plain message text and formats it back for display. Parsing checks the
 * prefix, takes the first coordinate pair, then treats whatever remains after removing both as the
 * title.
 */
#include "mobile/core/location/location_payload.h"

#include <QRegularExpression>

std::optional<LocationPayload> LocationPayload::tryParse(const QString &raw)
{
    static const QString pin = QStringLiteral("📍");
    static const QString marker = QStringLiteral("[loc]");
    const QString text = raw.trimmed();
    if (!text.startsWith(pin) && !text.startsWith(marker))
        return std::nullopt;

    static const QRegularExpression coords(
        QStringLiteral(R"((-?\d{1,3}(?:\.\d+)?)\s*,\s*(-?\d{1,3}(?:\.\d+)?))"));
    const auto m = coords.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool okLat = false;
    bool okLng = false;
    const double lat = m.captured(1).toDouble(&okLat);
    const double lng = m.captured(2).toDouble(&okLng);
    // The pattern admits up to three integer digits, so "95,10" matches and is rejected here; no
    // later pair is tried.
    if (!okLat || !okLng || lat < -90.0 || lat > 90.0 || lng < -180.0 || lng > 180.0)
        return std::nullopt;

    QString title = text;
    const qsizetype pinAt = title.indexOf(pin);
    if (pinAt >= 0)
        title.remove(pinAt, pin.size());
    if (text.startsWith(marker) && title.startsWith(marker))
        title.remove(0, marker.size());
    // Removes the exact matched text, inner spaces included. "📍 Cafe | 31.2, 121.5" is now " Cafe
    // | ", and the trimming below leaves "Cafe".
    const qsizetype coordAt = title.indexOf(m.captured(0));
    if (coordAt >= 0)
        title.remove(coordAt, m.captured(0).size());
    title.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    title.replace(QLatin1Char('\r'), QLatin1Char(' '));
    title = title.trimmed();
    // Strips separators only at the ends, so a hyphen inside a title survives.
    static const QRegularExpression edges(QStringLiteral(R"(^[\s|·\-–—]+|[\s|·\-–—]+$)"));
    title.remove(edges);
    title = title.trimmed();

    return LocationPayload{lat, lng, title};
}

QString LocationPayload::displayTitle() const
{
    const QString t = title.trimmed();
    return t.isEmpty() ? QStringLiteral("位置") : t;
}

QString LocationPayload::coordLabel() const
{
    // Fixed notation pads with zeros: 31.2 and 121.5 give "31.200000,121.500000".
    return QString::number(latitude, 'f', 6) + QLatin1Char(',') + QString::number(longitude, 'f', 6);
}
