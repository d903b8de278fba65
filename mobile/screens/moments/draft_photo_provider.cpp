/*
 * Keeps encoded photos in one process-wide map and decodes them when QML asks for a key. The map
 * is static and guarded by a mutex, so every provider instance, whichever engine owns it, serves
 * the same photos.
 */
#include "mobile/screens/moments/draft_photo_provider.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlEngine>

namespace {
// The provider may be asked from the scene graph's loader thread.
QMutex &lock()
{
    static QMutex m;
    return m;
}
QHash<QString, QByteArray> &photos()
{
    static QHash<QString, QByteArray> held;
    return held;
}
quint64 &nextKey()
{
    static quint64 key = 0;
    return key;
}
} // namespace

DraftPhotoProvider::DraftPhotoProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage DraftPhotoProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QByteArray bytes;
    {
        // The lock covers only a cheap, implicitly shared copy. Decoding runs outside it, and a
        // take() meanwhile can't pull the bytes away.
        QMutexLocker locked(&lock());
        bytes = photos().value(id);
    }
    QImage image = QImage::fromData(bytes);
    // The size reported is the photo's own, before scaling.
    if (size)
        *size = image.size();
    // The result covers the requested box and may exceed it: 4000x2000 asked for at 100x100 gives
    // 200x100.
    if (!image.isNull() && requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
        image = image.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return image;
}

void DraftPhotoProvider::installInto(QQmlEngine *engine)
{
    if (engine && !engine->imageProvider(kName))
        engine->addImageProvider(kName, new DraftPhotoProvider());
}

QString DraftPhotoProvider::put(const QByteArray &bytes)
{
    QMutexLocker locked(&lock());
    // Counting up under the lock keeps keys unique and never reuses a removed one.
    const QString key = QString::number(++nextKey());
    photos().insert(key, bytes);
    return key;
}

void DraftPhotoProvider::take(const QString &key)
{
    QMutexLocker locked(&lock());
    photos().remove(key);
}

bool DraftPhotoProvider::holds(const QString &key)
{
    QMutexLocker locked(&lock());
    return photos().contains(key);
}
