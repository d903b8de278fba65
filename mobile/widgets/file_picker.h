#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVariantList>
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

// Choosing local files. The desktop has no camera and no picture gallery, so pictures come from the
// file picker narrowed to pictures. Tests install their own picker.
class FilePicker {
public:
    enum class Source { album, camera, file };

    // The picture files that a pick from the album offers, by suffix.
    inline static const QStringList kPictureSuffixes{QStringLiteral("png"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("webp")};
    inline static const QString kNoCamera = QStringLiteral("当前设备无法拍照");
    inline static const QString kCannotPick = QStringLiteral("无法打开相册");

    virtual ~FilePicker() = default;
    // The chosen file's local path, or none when the user cancelled. Throws std::runtime_error when
    // the source cannot be opened at all.
    virtual QCoro::Task<std::optional<QString>> pick(Source source) = 0;
    // Up to `most` files chosen at once, in the order given; empty when the user cancelled. A picker
    // that can choose only one answers with that one.
    virtual QCoro::Task<QStringList> pickSeveral(Source source, int most);

    // The picker in use: the one installed, else the window's (FilePickerHost).
    static FilePicker &current();
    // A form's picture through the picker in use.
    static QCoro::Task<PicturePick> pickPicture(bool camera);
    // Null goes back to the dialog.
    static void install(std::shared_ptr<FilePicker> picker);
};

// The picker of the window: the window's layer host (the desktop's DialogHost) registers with
// `addHost` and answers each pick from its function `pickFor(ticket, options)`, with the system's
// file dialog where the platform has one and a picker of our own otherwise, by calling `answer`. A
// chosen file is remembered as one the user picked, so it may later be opened with the system's
// application.
class FilePickerHost : public QObject, public FilePicker {
    Q_OBJECT
    QML_NAMED_ELEMENT(FilePickerHost)
    QML_SINGLETON
    // The platform shows a file dialog of its own (Windows); where it has none, the window shows ours.
    Q_PROPERTY(bool systemDialog READ systemDialog CONSTANT)
    // The system dialog's name filter of pictures.
    Q_PROPERTY(QString pictureFilter READ pictureFilter CONSTANT)

public:
    inline static const QString kPictureTitle = QStringLiteral("选择图片");
    inline static const QString kFileTitle = QStringLiteral("选择文件");

    // The one host: QML's singleton is this same object, so the host that QML registers answers the
    // picks that C++ asks for. (With a public constructor the engine would make a second one of its
    // own, and every pick would find no window.)
    static FilePickerHost *instance();
    static FilePickerHost *create(QQmlEngine *, QJSEngine *);

    QCoro::Task<std::optional<QString>> pick(Source source) override;
    QCoro::Task<QStringList> pickSeveral(Source source, int most) override;

    static bool systemDialog();
    static QString pictureFilter();
    // The local paths of file addresses (the system dialog's answer).
    Q_INVOKABLE static QStringList localPaths(const QVariantList &files);

    // A window's layer host that answers picks from now on, until it is destroyed; a pick goes to the
    // host of the active window, else to the one registered last.
    Q_INVOKABLE void addHost(QObject *host);
    // The answer to `ticket`: the chosen files as local paths or file addresses, in order; empty
    // when the user cancelled. Anything but an existing local file is dropped.
    Q_INVOKABLE void answer(int ticket, const QVariantList &files);

signals:
    void _answered(int ticket, const QStringList &paths);

private:
    explicit FilePickerHost(QObject *parent = nullptr);
    QCoro::Task<QStringList> _ask(bool imagesOnly, int most);
    QObject *_hostForPick();
    void _showLater(QObject *host, int ticket, const QVariantMap &options);

    struct Pending {
        QObject *host = nullptr;
        int most = 1;
    };
    int _nextTicket = 1;
    QList<QPointer<QObject>> _hosts;
    QHash<int, Pending> _pending;
};
