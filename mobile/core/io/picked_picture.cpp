/*
 * Turns a picture file into the bytes and name to send. Animated input is copied through
 * untouched, while a still one is decoded, flattened onto white if it has alpha, and written as
 * JPEG into memory.
 */
#include "mobile/core/io/picked_picture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <stdexcept>

namespace pickedpicture {

PickedPicture encode(const QString &path, int quality)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        throw std::runtime_error("not a picture");

    // A format that cannot report its image count returns 0 here and takes the still path.
    if (reader.supportsAnimation() && reader.imageCount() > 1) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("unreadable");
        PickedPicture out{file.readAll(), QFileInfo(path).fileName()};
        if (out.bytes.isEmpty())
            throw std::runtime_error("empty");
        return out;
    }

    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("not a picture");
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        // Without the same ratio, a 200-pixel image with ratio 2 would be painted over only 100
        // pixels of the canvas.
        flat.setDevicePixelRatio(image.devicePixelRatio());
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }

    PickedPicture out;
    QBuffer buffer(&out.bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        throw std::runtime_error("cannot encode");

    // "a.b.png" becomes "a.b.jpg"; ".png" has an empty base and becomes "image.jpg".
    QString base = QFileInfo(path).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("image");
    out.fileName = base + QStringLiteral(".jpg");
    return out;
}

} // namespace pickedpicture
