/*
 * Takes multipart uploads into memory and hands the bytes back under the address it returned for
 * them. The two upload routes share one handler, which checks the part and calls storeUpload; the
 * media route later finds the entry by the request path, so that path must match the stored
 * address exactly.
 */
#include "support/fake_backend.h"

#include <QMimeDatabase>
#include <QRegularExpression>

namespace {

constexpr qsizetype kMaxUploadBytes = 50 * 1024 * 1024;

// The stored name keeps only plain characters, so an address can never climb out of "/uploads/".
QString storedName(const QString &fileName)
{
    // Backslashes become slashes first, so that a Windows path also loses its folders. "a\.my
    // photo.png" ends as "myphoto.png". A name with nothing left becomes "file.bin", and one that
    // had only its extension in plain characters keeps that without the dot, as "png".
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    name.remove(unsafe);
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("file.bin") : name;
}

} // namespace

QString FakeBackend::storeUpload(const QString &fileName, const QByteArray &bytes, bool image)
{
    const QString url = QStringLiteral("/uploads/%1/%2/%3")
                            .arg(image ? QStringLiteral("images") : QStringLiteral("files"), newObjectId(),
                                storedName(fileName));
    // The original file name is kept beside the bytes, since the address holds only the reduced
    // one.
    _uploads[url] = Upload{bytes, fileName};
    return url;
}

void FakeBackend::_installUploadRoutes()
{
    // The image flag only picks the folder in the address; the checks are the same for both
    // routes.
    const auto multipart = [this](bool image) {
        return [this, image](Call &call) {
            const std::optional<FakePart> part = call.request.part(QStringLiteral("file"));
            if (!part)
                throw FakeFailure{QStringLiteral("请选择文件")};
            if (part->data.isEmpty())
                throw FakeFailure{QStringLiteral("文件为空")};
            // Exactly 50 MiB, or 52428800 bytes, still passes.
            if (part->data.size() > kMaxUploadBytes)
                throw FakeFailure{QStringLiteral("文件不能超过 50 MB")};
            const QString name = part->fileName.isEmpty() ? QStringLiteral("file") : part->fileName;
            const QString url = storeUpload(name, part->data, image);
            return FakeReply::ok(
                QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("file_name"), name},
                    {QStringLiteral("file_size"), double(part->data.size())}});
        };
    };
    route(QStringLiteral("POST"), QStringLiteral("/api/v1/upload/image"), multipart(true));
    route(QStringLiteral("POST"), QStringLiteral("/api/v1/upload/file"), multipart(false));

    // This server has no direct-to-storage uploads: it answers as a server without the endpoint does,
    // which sends clients to the multipart road.
    route(
        QStringLiteral("POST"), QStringLiteral("/api/v1/upload/sign"),
        [](Call &) {
            return FakeReply::raw(
                "<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1>"
                "</body></html>",
                "text/html; charset=utf-8", 404);
        },
        false);

    // Media are loaded straight by the views, without the bearer token.
    route(
        QStringLiteral("GET"), QStringLiteral("/uploads/.+"),
        [this](Call &call) {
            auto it = _uploads.find(call.request.path);
            if (it == _uploads.end())
                return FakeReply::raw("not found", "text/plain", 404);
            // The type is derived on each request from the name in the path and the bytes.
            const QString type
                = QMimeDatabase().mimeTypeForFileNameAndData(call.request.path, it->second.bytes).name();
            return FakeReply::raw(it->second.bytes, type.toUtf8());
        },
        false);
}
