/*
 * Keeps one process-wide base address and puts it in front of media values that start with "/"; an
 * absolute local path such as "/tmp/a.png" would get it too, so ask isRemoteMedia first.
 */
#include "mobile/core/api/media_address.h"

namespace {
QString g_baseUrl;
}

namespace media {

QString baseUrl() { return g_baseUrl; }
void setBaseUrl(const QString &cleaned) { g_baseUrl = cleaned; }

QString mediaUrl(const QString &value)
{
    if (value.startsWith(QLatin1String("http://")) || value.startsWith(QLatin1String("https://")))
        return value;
    if (value.startsWith(QLatin1Char('/')))
        return g_baseUrl + value;
    return value;
}

bool isRemoteMedia(const QString &value)
{
    return value.startsWith(QLatin1String("http://")) || value.startsWith(QLatin1String("https://"))
        || value.startsWith(QLatin1String("/uploads/"));
}

} // namespace media
