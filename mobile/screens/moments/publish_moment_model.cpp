/*
 * Holds the draft of one moment, its text and photos, and sends it through the provider. Photo
 * bytes live in `_photos` and are also put into DraftPhotoProvider, whose key names the row and
 * builds its picture address, so adding and removing must touch both. Each edit samples
 * `canPublish` first and signals only when the answer flips. Picking and publishing are coroutines
 * that may outlast the page, so they test a QPointer to the model after waiting and before
 * touching members.
 */
#include "mobile/screens/moments/publish_moment_model.h"

#include "mobile/core/api/async.h"
#include "mobile/core/io/picked_picture.h"
#include "mobile/screens/moments/draft_photo_provider.h"
#include "mobile/models/graphemes.h"
#include "mobile/screens/moments/moment_text.h"

#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

QHash<int, QByteArray> DraftPhotoListModel::roleNames() const
{
    return {{KeyRole, "key"}, {SourceRole, "source"}, {FileNameRole, "fileName"}};
}

QVariant DraftPhotoListModel::roleData(const DraftPhoto &row, int role) const
{
    switch (role) {
    case KeyRole:
        return row.key;
    case SourceRole:
        return DraftPhotoProvider::url(row.key);
    case FileNameRole:
        return row.fileName;
    default:
        return {};
    }
}

PublishMomentModel::PublishMomentModel(QObject *parent)
    : QObject(parent)
{
}

PublishMomentModel::~PublishMomentModel()
{
    // Photos still in the draft give their keys back here; `removeAt` has already done so for the
    // ones taken out earlier.
    for (const DraftPhoto &p : std::as_const(_photos))
        DraftPhotoProvider::take(p.key);
}

void PublishMomentModel::componentComplete()
{
    // Done here and not in the constructor, because `qmlEngine` finds no engine until QML has
    // finished setting the object up.
    DraftPhotoProvider::installInto(qmlEngine(this));
}

void PublishMomentModel::setText(const QString &text)
{
    // The field holds typing to the limit already; a text set otherwise is held to it the same way.
    const QString limited = graphemes::fit(text, text.size(), momenttext::kMaxTextLength).text;
    // Compares the limited text, so an overlong text that is cut back to what is already held
    // emits nothing.
    if (_text == limited)
        return;
    const bool was = canPublish();
    _text = limited;
    emit textChanged();
    if (was != canPublish())
        emit canPublishChanged();
}

QStringList PublishMomentModel::photoSources() const
{
    QStringList out;
    for (const DraftPhoto &p : _photos)
        out.append(DraftPhotoProvider::url(p.key));
    return out;
}

bool PublishMomentModel::canPublish() const
{
    // Blank text counts as none: three spaces alone cannot be published, three spaces with one
    // photo can.
    return !_text.trimmed().isEmpty() || !_photos.isEmpty();
}

// Runs after `_photos` has changed; the caller passes what `canPublish` said before the change.
// Removing the only photo beside blank text flips it from true to false and signals, removing one
// of two does not.
void PublishMomentModel::_changed(bool wasPublishable)
{
    _rows.show(_photos);
    emit photosChanged();
    if (wasPublishable != canPublish())
        emit canPublishChanged();
}

void PublishMomentModel::addPhoto(const QByteArray &bytes, const QString &fileName)
{
    if (bytes.isEmpty()) {
        emit snack(momenttext::kPhotoUnreadable);
        return;
    }
    // Checked before `put`, so a photo over the limit never leaves a key behind in
    // DraftPhotoProvider.
    if (_photos.size() >= momenttext::kMaxPhotos)
        return;
    const bool was = canPublish();
    _photos.append({DraftPhotoProvider::put(bytes), bytes, momenttext::photoName(fileName)});
    _changed(was);
}

void PublishMomentModel::removeAt(int index)
{
    if (index < 0 || index >= _photos.size())
        return;
    const bool was = canPublish();
    DraftPhotoProvider::take(_photos.takeAt(index).key);
    _changed(was);
}

void PublishMomentModel::pick(bool camera)
{
    fireAndForget(pickNow(camera ? FilePicker::Source::camera : FilePicker::Source::album), "moment photos");
}

QCoro::Task<> PublishMomentModel::pickNow(FilePicker::Source source)
{
    const QPointer<PublishMomentModel> self(this);
    // With seven of nine photos taken, the album may return two; a full draft never opens the
    // picker.
    const int free = momenttext::kMaxPhotos - photoCount();
    if (free <= 0)
        co_return;
    _picking = true;
    emit pickingChanged();
    QStringList paths;
    bool failed = false;
    try {
        if (source == FilePicker::Source::camera) {
            // No value means no photo came back, which leaves `paths` empty and ends without a
            // message.
            const std::optional<QString> one = co_await FilePicker::current().pick(source);
            if (one)
                paths.append(*one);
        } else {
            paths = co_await FilePicker::current().pickSeveral(source, free);
        }
    } catch (...) {
        // Only noted here: the model may have gone during the wait, so the message has to come
        // after the `self` test.
        failed = true;
    }
    if (!self)
        co_return;
    _picking = false;
    emit pickingChanged();
    if (failed) {
        emit snack(momenttext::kPhotoUnreadable);
        co_return;
    }
    for (const QString &path : std::as_const(paths)) {
        // Counted again for each path, since photos may have been added while the picker was open.
        if (photoCount() >= momenttext::kMaxPhotos)
            break;
        PickedPicture picture;
        try {
            picture = pickedpicture::encode(path, pickedpicture::kQuality);
        } catch (...) {
            emit snack(momenttext::kPhotoUnreadable);
            // One unreadable picture is reported and skipped; the rest are still added.
            continue;
        }
        addPhoto(picture.bytes, picture.fileName);
    }
}

double PublishMomentModel::tileEdge(double width) const
{
    return momenttext::tileEdge(width);
}

void PublishMomentModel::publish()
{
    if (!_provider || _publishing || !canPublish())
        return;
    // Two lists in step, the name at an index belonging to the bytes at the same index. Being
    // copies, they keep later edits of the draft out of the running publication.
    QList<QByteArray> pictures;
    QList<QString> names;
    for (const DraftPhoto &p : std::as_const(_photos)) {
        pictures.append(p.bytes);
        names.append(p.fileName);
    }
    _publishing = true;
    emit publishingChanged();
    fireAndForget(_publish(_text.trimmed(), pictures, names), "publish moment");
}

QCoro::Task<> PublishMomentModel::_publish(QString text, QList<QByteArray> pictures, QList<QString> names)
{
    const QPointer<PublishMomentModel> self(this);
    const std::optional<QString> error = co_await _provider->publishMoment(text, pictures, names);
    if (!self)
        co_return;
    _publishing = false;
    emit publishingChanged();
    // Whatever went wrong, the draft stays as it was for another try.
    if (error)
        emit snack(error->isEmpty() ? ImProvider::kMomentsNetworkFailed : *error);
    else
        emit published();
}
