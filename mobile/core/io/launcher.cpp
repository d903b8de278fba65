#include "mobile/core/io/launcher.h"

#include <QDesktopServices>
#include <QSettings>

bool DesktopLauncher::canOpen(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("file"))
        return true;
#ifdef Q_OS_WIN
    // A URL protocol handler is a key under HKEY_CLASSES_ROOT carrying a "URL Protocol" value.
    QSettings cls(QStringLiteral("HKEY_CLASSES_ROOT\\") + scheme, QSettings::NativeFormat);
    return cls.contains(QStringLiteral("URL Protocol"));
#else
    return false;
#endif
}

bool DesktopLauncher::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
