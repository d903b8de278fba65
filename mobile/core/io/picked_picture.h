#pragma once

#include <QByteArray>
#include <QString>

// A picture the user picked, as it is sent: re-encoded at the picker's quality rather than as the
// file on disk, so a many-megabyte camera original does not travel as it is.
struct PickedPicture {
    QByteArray bytes;
    QString fileName;
};

namespace pickedpicture {

// The picker's JPEG quality for pictures that are sent or published.
inline constexpr int kQuality = 85;

// Reads the picture at `path` and re-encodes it as JPEG at `quality`, at its own pixel size, turned
// upright as its orientation tag says (the tag does not survive the re-encoding); transparent parts
// lie on white, as JPEG has no transparency. The name keeps the file's base name with ".jpg". An
// animated picture is sent as it is, since a JPEG would keep only its first frame. Throws
// std::runtime_error when the file cannot be read or is no picture.
PickedPicture encode(const QString &path, int quality = kQuality);

} // namespace pickedpicture
