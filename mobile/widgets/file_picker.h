#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// One picture for a form (an avatar, a payee's code) from the album or the camera.
struct PicturePick {
    // None when the user cancelled or the source could not be opened.
    std::optional<QString> path;
    // The text to show when the source could not be opened.
    std::optional<QString> failure;
};

// Choosing a local file for sending. The desktop has no camera and no picture gallery, so pictures
// come from an open-file dialog restricted to images. Tests install their own picker.
class FilePicker {
public:
    enum class Source { album, camera, file };

    inline static const QString kNoCamera = QStringLiteral("当前设备无法拍照");
    inline static const QString kCannotPick = QStringLiteral("无法打开相册");

    virtual ~FilePicker() = default;
    // The chosen file's local path, or none when the user cancelled. Throws std::runtime_error when
    // the source cannot be opened at all.
    virtual QCoro::Task<std::optional<QString>> pick(Source source) = 0;
    // Up to `most` files chosen at once, in the order given; empty when the user cancelled. A picker
    // that can choose only one answers with that one.
    virtual QCoro::Task<QStringList> pickSeveral(Source source, int most);

    // The picker in use: the one installed, else the dialog of the window (FilePickerHost).
    static FilePicker &current();
    // A form's picture through the picker in use.
    static QCoro::Task<PicturePick> pickPicture(bool camera);
    // Null goes back to the dialog.
    static void install(std::shared_ptr<FilePicker> picker);
};

// The dialog-backed picker. The QML side (a FileDialog next to the composer) registers its dialog
// with `addDialog`, listens to `openRequested` and answers with `accept` or `reject`; a chosen file
// is remembered as one the user picked, so it may later be opened with the system's application.
class FilePickerHost : public QObject, public FilePicker {
    Q_OBJECT
    QML_NAMED_ELEMENT(FilePickerHost)
    QML_SINGLETON

public:
    // The one host: QML's singleton is this same object, so the dialog that QML shows answers the
    // picks that C++ asks for. (With a public constructor the engine would make a second host of its
    // own, and every pick would find no dialog.)
    static FilePickerHost *instance();
    static FilePickerHost *create(QQmlEngine *, QJSEngine *);

    QCoro::Task<std::optional<QString>> pick(Source source) override;
    QCoro::Task<QStringList> pickSeveral(Source source, int most) override;

    // A dialog that answers `openRequested` from now on, until it is destroyed. (A QML signal
    // handler does not show in QObject::receivers, so the listeners cannot be counted instead.)
    Q_INVOKABLE void addDialog(QObject *dialog);
    Q_INVOKABLE void accept(int ticket, const QUrl &file);
    Q_INVOKABLE void acceptSeveral(int ticket, const QList<QUrl> &files);
    Q_INVOKABLE void reject(int ticket);

signals:
    // `imagesOnly` narrows the dialog to pictures.
    void openRequested(int ticket, bool imagesOnly);
    // Several pictures at once; only a dialog that takes several answers it, with acceptSeveral.
    void openSeveralRequested(int ticket, int most);
    void _settled(int ticket, const QString &path);
    void _settledSeveral(int ticket, const QStringList &paths);

private:
    explicit FilePickerHost(QObject *parent = nullptr);
    bool _hasDialog();
    void _liftShownDialogs();

    int _nextTicket = 1;
    QList<QPointer<QObject>> _dialogs;
};
