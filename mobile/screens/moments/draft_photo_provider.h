#pragma once

#include <QByteArray>
#include <QQuickImageProvider>
#include <QString>

// The photos of a moment being written live only in memory: the page shows them through this
// provider ("image://momentdraft/<key>") and registers the bytes under keys of its own, which it
// takes back when a photo is removed or the page goes.
class DraftPhotoProvider : public QQuickImageProvider {
public:
    inline static const QString kName = QStringLiteral("momentdraft");

    DraftPhotoProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Adds the provider to the engine once.
    static void installInto(QQmlEngine *engine);
    static QString put(const QByteArray &bytes);
    static void take(const QString &key);
    static bool holds(const QString &key);
    static QString url(const QString &key) { return QStringLiteral("image://") + kName + QLatin1Char('/') + key; }
};
