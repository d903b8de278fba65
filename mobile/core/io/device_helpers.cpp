/*
 * Carries out actions on received content through the services in `device`: opening a file or
 * address, showing a place on a map and saving a picture. A received web address must pass
 * `webAddress` before it is opened or downloaded. Saving asks for gallery access first, then
 * obtains the picture and hands it to the gallery. What a launcher or gallery operation throws is
 * caught here and becomes false, the next map to try or a text to show.
 */
#include "mobile/core/io/device_helpers.h"

#include "mobile/core/api/media_address.h"
#include "mobile/core/io/device_services.h"
#include "mobile/core/io/gallery_service.h"
#include "mobile/core/io/launcher.h"
#include "mobile/core/io/local_file.h"

#include <QDateTime>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <charconv>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace {

const QString kSaveFailed = QStringLiteral("保存失败");
const QString kNoGalleryAccess = QStringLiteral("需要相册权限才能保存");
const QString kAlbum = QStringLiteral("TAVRO");

// Only absolute web addresses may be handed to a browser or downloaded.
std::optional<QUrl> webAddress(const QString &value)
{
    const QString address = media::mediaUrl(value);
    if (address.isEmpty())
        return std::nullopt;
    // Strict parsing rejects a malformed address instead of repairing it. The checks below also
    // turn away other schemes, such as "file:", and addresses without a host.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

std::optional<QString> ensureAccess(GalleryService &gallery)
{
    try {
        // Access is requested only when it is not already held; an exception from either call
        // counts as a refusal.
        if (gallery.hasAccess() || gallery.requestAccess())
            return std::nullopt;
    } catch (...) {
    }
    return kNoGalleryAccess;
}

// Escapes the characters that separate query parts, so a title stays within its value: "A&B"
// becomes "A%26B".
QString encodeComponent(const QString &text)
{
    // The characters a URI component leaves as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

// The coroutine can resume from within the reply's finished signal, where Qt forbids deleting the
// reply directly; deleteLater waits for the event loop.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Completes with the body of a 2xx answer; throws GalleryError otherwise (the deadline included).
QCoro::Task<QByteArray> download(QUrl url)
{
    QNetworkRequest request(url);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(device::network()->get(request));
    // One timer spans the whole transfer, however steadily data arrives. On expiry abort()
    // finishes the reply with an error, which resumes the wait below and ends in the throw.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    deadline.start(GallerySave::downloadTimeout);
    co_await reply.get();
    deadline.stop();
    // Without an HTTP answer the attribute is invalid and reads as 0, which also fails the range
    // test.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        throw GalleryError("download failed");
    co_return reply->readAll();
}

} // namespace

QCoro::Task<bool> openWithSystemApp(QString value)
{
    try {
        value = value.trimmed();
        if (value.isEmpty())
            co_return false;
        const auto launcher = device::launcher();
        if (media::isRemoteMedia(value)) {
            const auto url = webAddress(value);
            co_return url && launcher->open(*url);
        }
        // Trust first: an untrusted path is not even looked at.
        if (!LocalFileRegistry::isTrusted(value) || !localfile::exists(value))
            co_return false;
        // A relative path would not make a complete file URL.
        co_return launcher->open(QUrl::fromLocalFile(QFileInfo(value).absoluteFilePath()));
    } catch (...) {
        co_return false;
    }
}

namespace maplinks {

QString coordinate(double value)
{
    char buffer[64];
    // The fixed format avoids exponents such as "1e-05", and to_chars ignores the locale, so the
    // decimal separator is a point.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace maplinks

QCoro::Task<std::optional<QString>> openLocationInMaps(LocationPayload location)
{
    const QString lat = maplinks::coordinate(location.latitude);
    const QString lng = maplinks::coordinate(location.longitude);
    const QString pair = lat + QLatin1Char(',') + lng;
    const QString title = encodeComponent(location.displayTitle());

    QList<QUrl> targets;
    // Passing both values to one arg() call means inserted text is not scanned again, so "%20" in
    // the title is not taken for a placeholder. For 39.5, 116.0 and "A B" the result is
    // "geo:39.5,116.0?q=39.5,116.0(A%20B)".
    targets << QUrl::fromEncoded(
        QStringLiteral("geo:%1?q=%1(%2)").arg(pair, title).toUtf8(), QUrl::StrictMode);

    QUrl apple(QStringLiteral("https://maps.apple.com/"));
    apple.setQuery(QStringLiteral("ll=%1&q=%2").arg(pair, title), QUrl::StrictMode);
    targets << apple;

    QUrl google(QStringLiteral("https://www.google.com/maps/search/"));
    google.setQuery(QStringLiteral("api=1&query=%1").arg(pair), QUrl::StrictMode);
    targets << google;

    QUrl osm(QStringLiteral("https://www.openstreetmap.org/"));
    osm.setQuery(QStringLiteral("mlat=%1&mlon=%2").arg(lat, lng), QUrl::StrictMode);
    osm.setFragment(QStringLiteral("map=17/%1/%2").arg(lat, lng), QUrl::StrictMode);
    targets << osm;

    const auto launcher = device::launcher();
    for (const QUrl &url : std::as_const(targets)) {
        try {
            // The first target that opens ends the search; an exception moves on to the next
            // target just as a false does.
            if (launcher->canOpen(url) && launcher->open(url))
                co_return std::nullopt;
        } catch (...) {
        }
    }
    co_return QStringLiteral("无法打开地图");
}

QString imQrPayload(const QString &imNumber)
{
    return QStringLiteral("tavro:") + imNumber;
}

namespace GallerySave {

// `value` is taken by value because the coroutine may suspend in the download, and a reference
// could dangle by then.
QCoro::Task<std::optional<QString>> saveFromPath(QString value)
{
    const auto gallery = device::gallery();
    // Asked before anything is fetched, so a refusal costs no download.
    if (auto refused = ensureAccess(*gallery))
        co_return refused;
    try {
        if (media::isRemoteMedia(value)) {
            const auto url = webAddress(value);
            if (!url)
                co_return kSaveFailed;
            const QByteArray bytes = co_await download(*url);
            if (bytes.isEmpty())
                co_return kSaveFailed;
            // The name has no extension; PicturesGallery adds one that it reads from the bytes.
            // The empty album puts the picture directly into the pictures folder, unlike the local
            // copy below.
            gallery->saveImage(
                bytes, QStringLiteral("tavro_%1").arg(QDateTime::currentMSecsSinceEpoch()), {});
            co_return std::nullopt;
        }
        if (!localfile::exists(value))
            co_return kSaveFailed;
        gallery->saveImageFile(value, kAlbum);
        co_return std::nullopt;
    } catch (const GalleryAccessDenied &) {
        // The gallery can still refuse at the moment of saving. This handler must precede the
        // catch-all, or the user would see the general failure text.
        co_return kNoGalleryAccess;
    } catch (...) {
        co_return kSaveFailed;
    }
}

QCoro::Task<std::optional<QString>> saveBytes(QByteArray bytes, QString name)
{
    const auto gallery = device::gallery();
    if (auto refused = ensureAccess(*gallery))
        co_return refused;
    // Checked after access, so an empty picture without permission reports the missing permission.
    if (bytes.isEmpty())
        co_return kSaveFailed;
    try {
        gallery->saveImage(bytes, name, {});
        co_return std::nullopt;
    } catch (const GalleryAccessDenied &) {
        co_return kNoGalleryAccess;
    } catch (...) {
        co_return kSaveFailed;
    }
}

} // namespace GallerySave
