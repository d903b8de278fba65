/*
 * Turns a request for files into a wait on a window's dialog, and the dialog's answer into a list
 * of local paths. FilePickerHost gives each album or file pick a ticket, keeps it in _pending and
 * asks one registered window to show a picker; answer() later removes the ticket, filters the
 * files and emits _answered, which wakes the waiting coroutine. A window must have been registered
 * with addHost() before such a pick, or the pick throws.
 */
#include "file_picker.h"

#include "mobile/core/io/local_file.h"
#include "mobile/platform/native_dialogs.h"

#include <QFileInfo>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcFilePicker, "tavro.filepicker")

namespace {
std::shared_ptr<FilePicker> &installedPicker()
{
    static std::shared_ptr<FilePicker> picker;
    return picker;
}

QString localPathOf(const QVariant &file)
{
    // Takes a QUrl, a "file:" text or a plain path. A URL that names no local file gives an empty
    // string, which answer() drops.
    if (file.metaType() == QMetaType::fromType<QUrl>())
        return file.toUrl().toLocalFile();
    const QString text = file.toString();
    return text.startsWith(QStringLiteral("file:")) ? QUrl(text).toLocalFile() : text;
}
} // namespace

FilePicker &FilePicker::current()
{
    if (const auto &picker = installedPicker())
        return *picker;
    return *FilePickerHost::instance();
}

void FilePicker::install(std::shared_ptr<FilePicker> picker)
{
    installedPicker() = std::move(picker);
}

QCoro::Task<PicturePick> FilePicker::pickPicture(bool camera)
{
    PicturePick picked;
    try {
        // A cancelled pick leaves both path and failure empty; only an exception sets failure, so
        // callers can tell the two apart.
        picked.path = co_await current().pick(camera ? Source::camera : Source::album);
    } catch (const std::exception &) {
        picked.failure = camera ? kNoCamera : kCannotPick;
    }
    co_return picked;
}

QCoro::Task<QStringList> FilePicker::pickSeveral(Source source, int most)
{
    if (most <= 0)
        co_return QStringList();
    const std::optional<QString> one = co_await pick(source);
    co_return one ? QStringList{*one} : QStringList();
}

FilePickerHost::FilePickerHost(QObject *parent)
    : QObject(parent)
{
}

FilePickerHost *FilePickerHost::instance()
{
    static FilePickerHost *host = new FilePickerHost();
    return host;
}

FilePickerHost *FilePickerHost::create(QQmlEngine *, QJSEngine *)
{
    FilePickerHost *host = instance();
    // C++ code uses the same object through instance(), so the QML engine must not delete it when
    // the engine goes.
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

bool FilePickerHost::systemDialog()
{
    return nativedialogs::hasFileDialog();
}

QString FilePickerHost::pictureFilter()
{
    return QStringLiteral("图片 (*.") + kPictureSuffixes.join(QStringLiteral(" *.")) + u')';
}

QStringList FilePickerHost::localPaths(const QVariantList &files)
{
    QStringList paths;
    for (const QVariant &file : files)
        paths.append(localPathOf(file));
    return paths;
}

QCoro::Task<std::optional<QString>> FilePickerHost::pick(Source source)
{
    if (source == Source::camera)
        throw std::runtime_error("no camera on this device");
    const QStringList paths = co_await _ask(source == Source::album, 1);
    co_return paths.isEmpty() ? std::nullopt : std::optional<QString>(paths.constFirst());
}

QCoro::Task<QStringList> FilePickerHost::pickSeveral(Source source, int most)
{
    // The base version calls pick(), which throws for the camera, so the caller gets the same
    // error as for a single picture; a count of zero or less still gives an empty list.
    if (source == Source::camera)
        co_return co_await FilePicker::pickSeveral(source, most);
    if (most <= 0)
        co_return QStringList();
    co_return co_await _ask(source == Source::album, most);
}

QCoro::Task<QStringList> FilePickerHost::_ask(bool imagesOnly, int most)
{
    QObject *host = _hostForPick();
    if (!host)
        throw std::runtime_error("no window to pick files in");
    const int ticket = _nextTicket++;
    _pending.insert(ticket, {host, most});
    const QVariantMap options{{QStringLiteral("title"), imagesOnly ? kPictureTitle : kFileTitle},
        {QStringLiteral("imagesOnly"), imagesOnly}, {QStringLiteral("most"), most}};
    _showLater(host, ticket, options);
    while (true) {
        // All waits share this one signal. With tickets 4 and 5 open, the answer to 5 also wakes
        // the wait for 4, which sees the other number and waits again.
        const auto [answered, paths] = co_await qCoro(this, &FilePickerHost::_answered);
        if (answered == ticket)
            co_return paths;
    }
}

// The host answers on a later turn of the event loop, after the wait has begun.
void FilePickerHost::_showLater(QObject *host, int ticket, const QVariantMap &options)
{
    // With host as the timer's context, the call is dropped if the host is destroyed first; the
    // handler set in addHost() then answers the ticket.
    QTimer::singleShot(0, host, [this, host, ticket, options] {
        if (!QMetaObject::invokeMethod(
                host, "pickFor", Q_ARG(QVariant, QVariant(ticket)), Q_ARG(QVariant, QVariant(options)))) {
            qCWarning(lcFilePicker) << "the window's host cannot show a file picker";
            answer(ticket, {});
        }
    });
}

QObject *FilePickerHost::_hostForPick()
{
    _hosts.removeAll(nullptr);
    for (const QPointer<QObject> &host : std::as_const(_hosts)) {
        const auto *item = qobject_cast<QQuickItem *>(host.data());
        if (item && item->window() && item->window()->isActive())
            return host;
    }
    return _hosts.isEmpty() ? nullptr : _hosts.constLast().data();
}

void FilePickerHost::addHost(QObject *host)
{
    if (!host || _hosts.contains(host))
        return;
    _hosts.append(host);
    // A window that goes with its picker open answers its picks with nothing, so no wait is left behind.
    connect(host, &QObject::destroyed, this, [this](QObject *gone) {
        // The keys are copied because answer() erases from _pending during the loop. The pointer
        // gone is only compared, as the object is already being destroyed.
        const QList<int> tickets = _pending.keys();
        for (const int ticket : tickets) {
            if (_pending.value(ticket).host == gone)
                answer(ticket, {});
        }
    });
}

void FilePickerHost::answer(int ticket, const QVariantList &files)
{
    const auto pending = _pending.constFind(ticket);
    if (pending == _pending.cend())
        return;
    const int most = pending->most;
    // The entry goes before the signal is sent, so a second answer to the same ticket finds
    // nothing and returns. most is copied first because erasing invalidates the iterator.
    _pending.erase(pending);
    QStringList paths;
    for (const QVariant &file : files) {
        const QString path = localPathOf(file);
        // The system dialog cannot cap the choice, so the rest of a larger one is dropped here.
        if (paths.size() < most && !path.isEmpty() && !paths.contains(path) && QFileInfo(path).isFile())
            paths.append(path);
    }
    // Done before the signal, so the code that resumes with these paths finds them already
    // remembered.
    for (const QString &path : std::as_const(paths))
        LocalFileRegistry::remember(path);
    emit _answered(ticket, paths);
}
