#include "file_picker.h"

#include "mobile/core/io/local_file.h"

#include <QJSEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace {
std::shared_ptr<FilePicker> &installedPicker()
{
    static std::shared_ptr<FilePicker> picker;
    return picker;
}

// Where the platform has no dialog of its own, Qt's stand-in is a popup in the window's overlay at
// the default stacking, so a page in a panel or under a sheet would open it beneath them, and the
// panel, being the modal popup on top, would take the Escape meant for the dialog. Lifted over every
// panel, sheet and dialog of the window, but under the window-level layer (incoming calls) and toasts.
constexpr qreal kShownDialogZ = 30;

// The stand-in is made on the first opening and kept from then on; Qt gives it to the dialog's window,
// not to the dialog. A native dialog has none, so nothing is changed there.
void liftStandIns(QWindow *window)
{
    const QList<QObject *> parts = window->findChildren<QObject *>(Qt::FindDirectChildrenOnly);
    for (QObject *part : parts) {
        if (part->inherits("QQuickFileDialogImpl") && part->property("visible").toBool())
            part->setProperty("z", kShownDialogZ);
    }
}

QWindow *windowOf(QObject *dialog)
{
    if (auto *window = dialog->property("parentWindow").value<QWindow *>())
        return window;
    auto *item = qobject_cast<QQuickItem *>(dialog->parent());
    return item ? item->window() : nullptr;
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
        picked.path = co_await current().pick(camera ? Source::camera : Source::album);
    } catch (const std::exception &) {
        picked.failure = camera ? kNoCamera : kCannotPick;
    }
    co_return picked;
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
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

QCoro::Task<std::optional<QString>> FilePickerHost::pick(Source source)
{
    if (source == Source::camera)
        throw std::runtime_error("no camera on this device");
    if (!_hasDialog())
        throw std::runtime_error("no file dialog is shown");
    const int ticket = _nextTicket++;
    // The dialog is modal and answers on a later turn of the event loop, after the wait has begun.
    QTimer::singleShot(0, this, [this, ticket, source] {
        emit openRequested(ticket, source == Source::album);
        _liftShownDialogs();
    });
    while (true) {
        const auto [answered, path] = co_await qCoro(this, &FilePickerHost::_settled);
        if (answered != ticket)
            continue;
        if (path.isEmpty())
            co_return std::nullopt;
        LocalFileRegistry::remember(path);
        co_return path;
    }
}

QCoro::Task<QStringList> FilePicker::pickSeveral(Source source, int most)
{
    if (most <= 0)
        co_return QStringList();
    const std::optional<QString> one = co_await pick(source);
    co_return one ? QStringList{*one} : QStringList();
}

QCoro::Task<QStringList> FilePickerHost::pickSeveral(Source source, int most)
{
    if (source != Source::album)
        co_return co_await FilePicker::pickSeveral(source, most);
    if (most <= 0)
        co_return QStringList();
    if (!_hasDialog())
        throw std::runtime_error("no file dialog is shown");
    const int ticket = _nextTicket++;
    QTimer::singleShot(0, this, [this, ticket, most] {
        emit openSeveralRequested(ticket, most);
        _liftShownDialogs();
    });
    while (true) {
        const auto [answered, paths] = co_await qCoro(this, &FilePickerHost::_settledSeveral);
        if (answered != ticket)
            continue;
        // The dialog cannot cap the choice, so the rest of a larger one is dropped here.
        const QStringList kept = paths.mid(0, most);
        for (const QString &path : kept)
            LocalFileRegistry::remember(path);
        co_return kept;
    }
}

void FilePickerHost::acceptSeveral(int ticket, const QList<QUrl> &files)
{
    QStringList paths;
    for (const QUrl &file : files) {
        if (file.isLocalFile())
            paths.append(file.toLocalFile());
    }
    emit _settledSeveral(ticket, paths);
}

void FilePickerHost::addDialog(QObject *dialog)
{
    if (dialog && !_dialogs.contains(dialog))
        _dialogs.append(dialog);
}

bool FilePickerHost::_hasDialog()
{
    _dialogs.removeAll(nullptr);
    return !_dialogs.isEmpty();
}

void FilePickerHost::_liftShownDialogs()
{
    // The dialogs open within the signal, before it returns.
    _dialogs.removeAll(nullptr);
    QList<QWindow *> windows;
    for (const QPointer<QObject> &dialog : std::as_const(_dialogs)) {
        QWindow *window = windowOf(dialog);
        if (window && !windows.contains(window))
            windows << window;
    }
    for (QWindow *window : std::as_const(windows))
        liftStandIns(window);
}

void FilePickerHost::accept(int ticket, const QUrl &file)
{
    emit _settled(ticket, file.isLocalFile() ? file.toLocalFile() : QString());
}

void FilePickerHost::reject(int ticket)
{
    // A ticket is waited for by one kind of pick only; the other kind skips it.
    emit _settled(ticket, QString());
    emit _settledSeveral(ticket, QStringList());
}
