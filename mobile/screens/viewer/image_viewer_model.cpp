#include "mobile/screens/viewer/image_viewer_model.h"

#include "mobile/core/api/media_address.h"
#include "mobile/core/io/device_helpers.h"
#include "mobile/core/io/local_file.h"

#include <QFileInfo>
#include <QPointer>
#include <qcoro/qcorotask.h>

ImageViewerModel::ImageViewerModel(QObject *parent)
    : QObject(parent)
{
}

void ImageViewerModel::setSource(const QString &source)
{
    if (source == _source)
        return;
    _source = source;
    _remote = media::isRemoteMedia(source);
    // A local path that came with a message is not opened, whatever it names (see LocalFileRegistry).
    _localExists = !_remote && LocalFileRegistry::isTrusted(source) && localfile::exists(source);
    _pictureUrl = QUrl();
    if (_remote) {
        const QUrl url(media::mediaUrl(source));
        // A server path before the base address is known would resolve against the page's own URL.
        if (url.isValid() && !url.isRelative())
            _pictureUrl = url;
    } else if (_localExists) {
        _pictureUrl = QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath());
    }
    emit sourceChanged();
}

void ImageViewerModel::save()
{
    if (_saving || !canSave())
        return;
    _saving = true;
    emit savingChanged();
    [](QPointer<ImageViewerModel> self, QString source) -> QCoro::Task<> {
        const auto error = co_await GallerySave::saveFromPath(source);
        if (!self)
            co_return;
        self->_saving = false;
        emit self->savingChanged();
        emit self->finished(error.value_or(QStringLiteral("已保存到相册")));
    }(QPointer(this), _source);
}
