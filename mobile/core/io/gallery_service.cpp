/*
 * Stores pictures as files in the user's pictures folder or under a given root. Both ways of
 * saving check access, settle the file name, have `folder` create the directory and `freePath`
 * find an unused name, then write or copy and return the final path. Failures leave as exceptions,
 * with refused access told apart by its own type.
 */
#include "mobile/core/io/gallery_service.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Never overwrite a picture the user already has: "a.png" becomes "a (1).png", "a (2).png", ...
QString freePath(const QDir &dir, const QString &fileName)
{
    // Only the last suffix is split off, so a second "a.b.png" becomes "a.b (1).png".
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = dir.filePath(fileName);
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = dir.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
    return candidate;
}

QString extensionFor(const QByteArray &bytes)
{
    // The format comes from the content, not from a name; data that Qt does not recognise gets
    // "jpg" as well.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    if (format.isEmpty() || format == "jpeg")
        return QStringLiteral("jpg");
    return QString::fromLatin1(format);
}

} // namespace

PicturesGallery::PicturesGallery(QString root)
    : _root(std::move(root))
{
}

QString PicturesGallery::root() const
{
    return _root.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) : _root;
}

QString PicturesGallery::folder(const QString &album) const
{
    const QString base = root();
    if (base.isEmpty())
        throw GalleryError("no pictures folder");
    QDir dir(base);
    if (!album.isEmpty()) {
        // mkpath also creates missing parents and succeeds when the folder already exists, so the
        // root need not be there beforehand.
        if (!dir.mkpath(album))
            throw GalleryError("cannot create album");
        dir.setPath(dir.filePath(album));
    } else if (!dir.mkpath(QStringLiteral("."))) {
        throw GalleryError("cannot create pictures folder");
    }
    return dir.path();
}

QString PicturesGallery::saveImage(const QByteArray &bytes, const QString &name, const QString &album)
{
    if (!grantAccess)
        throw GalleryAccessDenied();
    // Keeps only the last part of a path, so a name cannot choose the folder: "x/y.png" gives
    // "y.png", and "x/" leaves nothing and is refused.
    QString fileName = QFileInfo(name).fileName();
    if (fileName.isEmpty())
        throw GalleryError("empty name");
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + extensionFor(bytes);
    const QString target = freePath(QDir(folder(album)), fileName);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no partial picture under the target name.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw GalleryError("cannot write picture");
    return target;
}

QString PicturesGallery::saveImageFile(const QString &path, const QString &album)
{
    if (!grantAccess)
        throw GalleryAccessDenied();
    const QFileInfo source(path);
    if (!source.isFile())
        throw GalleryError("no such file");
    const QString target = freePath(QDir(folder(album)), source.fileName());
    // QFile::copy does not overwrite, so a name taken since `freePath` looked makes the copy fail
    // rather than replace a picture.
    if (!QFile::copy(source.absoluteFilePath(), target))
        throw GalleryError("cannot copy picture");
    return target;
}
