#pragma once

#include <QString>

// The server's base address for the whole run, and the rules that turn the media values kept in
// messages, profiles and posts into loadable addresses. `ApiClient` exposes these as its own statics.
namespace media {
// Scheme, host, optional port and path, without a trailing "/". Empty until start-up sets it.
QString baseUrl();
void setBaseUrl(const QString &cleaned);
// "http://" and "https://" unchanged; a leading "/" gets the base address in front; anything else is
// a local file path and comes back unchanged.
QString mediaUrl(const QString &value);
// Remote values are "http://", "https://" or "/uploads/"; every other value is a local file path.
bool isRemoteMedia(const QString &value);
} // namespace media
