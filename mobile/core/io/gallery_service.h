#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// The gallery refused access while saving.
class GalleryAccessDenied : public std::runtime_error {
public:
    GalleryAccessDenied()
        : std::runtime_error("gallery access denied")
    {
    }
};

// Any other failure of the gallery.
class GalleryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system's picture gallery. Saving throws GalleryAccessDenied or GalleryError.
class GalleryService {
public:
    virtual ~GalleryService() = default;
    virtual bool hasAccess() = 0;
    // Asks the user; true when granted.
    virtual bool requestAccess() = 0;
    // Stores picture bytes under `name` (an extension is added from the bytes when it has none), in
    // `album` when not empty. Returns the stored file's path.
    virtual QString saveImage(const QByteArray &bytes, const QString &name, const QString &album) = 0;
    // Copies a picture file into `album`. Returns the stored file's path.
    virtual QString saveImageFile(const QString &path, const QString &album) = 0;
};

// The desktop stand-in: the user's Pictures folder, an album being a subfolder. The desktop has no
// gallery permission, so access is granted unless `grantAccess` is turned off.
class PicturesGallery : public GalleryService {
public:
    // An empty root means the user's Pictures folder.
    explicit PicturesGallery(QString root = {});

    bool grantAccess = true;

    QString root() const;
    bool hasAccess() override { return grantAccess; }
    bool requestAccess() override { return grantAccess; }
    QString saveImage(const QByteArray &bytes, const QString &name, const QString &album) override;
    QString saveImageFile(const QString &path, const QString &album) override;

private:
    QString folder(const QString &album) const;
    QString _root;
};
