#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <qcoro/qcoroqmltask.h>

// The device helpers for QML (`Device.saveFromPath(source).then(err => ...)`). Results that are an
// optional text arrive as null for none.
class DeviceBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Device)
    QML_SINGLETON

public:
    explicit DeviceBridge(QObject *parent = nullptr);

    // "http://", "https://" or "/uploads/" at the start.
    Q_INVOKABLE bool isRemoteMedia(const QString &value) const;
    // The loadable address of a media value.
    Q_INVOKABLE QString mediaUrl(const QString &value) const;
    // A local picture file exists there; a network path is never looked at.
    Q_INVOKABLE bool localFileExists(const QString &path) const;
    // A file URL for a local path that the user picked or this client wrote; empty for any other path
    // (from a message or a profile) and for a network path, which are never loaded.
    Q_INVOKABLE QUrl localFileUrl(const QString &path) const;
    // A file the user picked or the client wrote; only such local files are opened.
    Q_INVOKABLE void rememberLocalFile(const QString &path) const;
    Q_INVOKABLE QString imQrPayload(const QString &imNumber) const;

    // Each resolves with null or the error text to show.
    Q_INVOKABLE QCoro::QmlTask saveFromPath(const QString &value);
    Q_INVOKABLE QCoro::QmlTask saveBytes(const QByteArray &bytes, const QString &name);
    // Resolves with null or "无法打开地图".
    Q_INVOKABLE QCoro::QmlTask openLocationInMaps(double latitude, double longitude, const QString &title);
    // Resolves with a boolean.
    Q_INVOKABLE QCoro::QmlTask openWithSystemApp(const QString &value);
};
