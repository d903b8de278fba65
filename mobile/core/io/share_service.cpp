/*
 * Offers a file through the clipboard in several forms at once, so the receiving application can
 * take the text, the file or the pixels, then opens the containing folder.
 */
#include "mobile/core/io/share_service.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <stdexcept>

void DesktopShare::shareFile(const QString &text, const QString &filePath, const QString &mimeType)
{
    const QFileInfo file(filePath);
    if (!file.isFile())
        throw std::runtime_error("nothing to share");
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw std::runtime_error("no clipboard");
    auto *data = new QMimeData;
    data->setText(text);
    data->setUrls({QUrl::fromLocalFile(file.absoluteFilePath())});
    // An image that fails to decode is still shared as text and file URL.
    if (mimeType.startsWith(QLatin1String("image/"))) {
        const QImage image(file.absoluteFilePath());
        if (!image.isNull())
            data->setImageData(image);
    }
    // The clipboard takes ownership of the data, so it is not deleted here.
    clipboard->setMimeData(data);
    // Only the folder of a file this client has just written is opened.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}
