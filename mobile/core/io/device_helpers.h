#pragma once

#include "mobile/core/location/location_payload.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// Opens a received file or a media address with the system's default application; true when the
// system reports that it opened it. Local paths open only when LocalFileRegistry trusts them.
QCoro::Task<bool> openWithSystemApp(QString value);

// Tries the geo URI, Apple Maps, Google Maps and OpenStreetMap in that order; none when one opened,
// else "无法打开地图".
QCoro::Task<std::optional<QString>> openLocationInMaps(LocationPayload location);

// The text of the personal QR code.
QString imQrPayload(const QString &imNumber);

namespace maplinks {
// The shortest decimal text that reads back to the same number, "116.0" for a whole number.
QString coordinate(double value);
} // namespace maplinks

// Saving pictures into the system's gallery. Each completes with none or the text to show.
namespace GallerySave {
// Total time a picture download may take; tests shorten it.
inline std::chrono::milliseconds downloadTimeout{30000};
// A media address is downloaded and stored as "tavro_<ms since 1970>"; a local file is copied into the
// album "TAVRO".
QCoro::Task<std::optional<QString>> saveFromPath(QString value);
QCoro::Task<std::optional<QString>> saveBytes(QByteArray bytes, QString name);
} // namespace GallerySave
