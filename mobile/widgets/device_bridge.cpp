#include "mobile/widgets/device_bridge.h"

#include "mobile/core/api/media_address.h"
#include "mobile/core/io/device_helpers.h"
#include "mobile/core/io/local_file.h"

#include <QFileInfo>
#include <qcoro/qcoroqml.h>

namespace {

QCoro::Task<QVariant> optionalText(QCoro::Task<std::optional<QString>> task)
{
    const auto result = co_await std::move(task);
    co_return result ? QVariant(*result) : QVariant::fromValue(nullptr);
}

QCoro::Task<QVariant> boolean(QCoro::Task<bool> task)
{
    co_return QVariant(co_await std::move(task));
}

} // namespace

DeviceBridge::DeviceBridge(QObject *parent)
    : QObject(parent)
{
    static const bool registered = [] {
        QCoro::Qml::registerTypes();
        return true;
    }();
    Q_UNUSED(registered);
}

bool DeviceBridge::isRemoteMedia(const QString &value) const
{
    return media::isRemoteMedia(value);
}

QString DeviceBridge::mediaUrl(const QString &value) const
{
    return media::mediaUrl(value);
}

bool DeviceBridge::localFileExists(const QString &path) const
{
    return localfile::exists(path);
}

QUrl DeviceBridge::localFileUrl(const QString &path) const
{
    // A path from a message or a profile names whatever the sender chose (a picture is a file read
    // from this machine, and shown to the user as theirs): only files the user picked or this client
    // wrote are loaded. No file-system probe here: views bind to this, and the picture loads off the
    // event loop anyway.
    if (!LocalFileRegistry::isTrusted(path))
        return {};
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

void DeviceBridge::rememberLocalFile(const QString &path) const
{
    LocalFileRegistry::remember(path);
}

QString DeviceBridge::imQrPayload(const QString &imNumber) const
{
    return ::imQrPayload(imNumber);
}

QCoro::QmlTask DeviceBridge::saveFromPath(const QString &value)
{
    return optionalText(GallerySave::saveFromPath(value));
}

QCoro::QmlTask DeviceBridge::saveBytes(const QByteArray &bytes, const QString &name)
{
    return optionalText(GallerySave::saveBytes(bytes, name));
}

QCoro::QmlTask DeviceBridge::openLocationInMaps(double latitude, double longitude, const QString &title)
{
    return optionalText(::openLocationInMaps(LocationPayload{latitude, longitude, title}));
}

QCoro::QmlTask DeviceBridge::openWithSystemApp(const QString &value)
{
    return boolean(::openWithSystemApp(value));
}
