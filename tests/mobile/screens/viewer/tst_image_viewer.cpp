/*
 * Opens the image viewer on a small navigator and checks what it agrees to show, how far it zooms
 * and how it saves. Sources are empty, local, network or server paths; a local file is shown only
 * if it was remembered in the registry of picked files. Saves end in a gallery under a temporary
 * folder that counts its calls. Server cases use an HTTP server that holds requests until told to
 * answer, which lets a case act while a download is still running.
 */
#include "mobile/core/api/media_address.h"
#include "mobile/core/io/device_services.h"
#include "mobile/core/io/gallery_service.h"
#include "mobile/core/io/local_file.h"
#include "support/manual_http_server.h"
#include "support/qml_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

namespace {

// The stack starts with one item, "below", so a depth of 1 means that no viewer is open. The
// functions are the cases' entry points, reached by name through w->call.
const QByteArray kHarness = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

ApplicationWindow {
    width: 800
    height: 600
    visible: true
    Navigator {
        id: nav
        objectName: "nav"
        anchors.fill: parent
        initialItem: Item { objectName: "below" }
    }
    function open(source) { return ImageViewer.openImageViewer(nav.currentItem, source) }
    function depth() { return nav.depth }
    function back() { nav.back() }
}
)QML";

// Both ways of saving are counted before the base class runs, so a count of 0 shows that no save
// was even attempted, not merely that one failed.
class CountingGallery : public PicturesGallery {
public:
    using PicturesGallery::PicturesGallery;
    int saves = 0;
    QString saveImage(const QByteArray &bytes, const QString &name, const QString &album) override
    {
        ++saves;
        return PicturesGallery::saveImage(bytes, name, album);
    }
    QString saveImageFile(const QString &path, const QString &album) override
    {
        ++saves;
        return PicturesGallery::saveImageFile(path, album);
    }
};

QByteArray pngBytes()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TstImageViewer : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlWindow> w;
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<CountingGallery> gallery;

    QQuickItem *viewer() const { return w->item(QStringLiteral("imageViewerScreen")); }
    // Empty while the bar or its text does not exist, so it can be polled before any message has
    // appeared.
    QString snack() const
    {
        QQuickItem *bar = w->item(QStringLiteral("snackBar"));
        QQuickItem *text = bar ? QmlWindow::find(bar, QStringLiteral("snackBarText"), true) : nullptr;
        return text ? text->property("text").toString() : QString();
    }
    // A picture file here; the user picked it unless `picked` is false (then it is a path that came
    // with a message).
    QString localPicture(bool picked = true)
    {
        const QString path = dir->filePath(QStringLiteral("pic.png"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(pngBytes());
        // Being remembered is the only difference between a picked file and a received one; the
        // name and bytes are the same. The data is flushed when f is destroyed on return, before a
        // viewer opens the path.
        if (picked)
            LocalFileRegistry::remember(path);
        return path;
    }

private slots:
    void init()
    {
        // The registry and the base address live outside this object, so they are cleared here: a
        // path remembered by an earlier case would count as picked, and an old address would point
        // at a server that is gone.
        LocalFileRegistry::clear();
        dir = std::make_unique<QTemporaryDir>();
        gallery = std::make_shared<CountingGallery>(dir->filePath(QStringLiteral("Pictures")));
        device::setGallery(gallery);
        media::setBaseUrl({});
        w = std::make_unique<QmlWindow>();
        QVERIFY(w->load(kHarness));
    }
    void cleanup() { w.reset(); }

    void emptySourceOpensNothing()
    {
        w->call("open", {QString()});
        QCOMPARE(w->call("depth").toInt(), 1);
    }

    void missingLocalFileIsUnavailableWithoutSave()
    {
        w->call("open", {QStringLiteral("/nonexistent/pic.png")});
        QTRY_VERIFY(viewer());
        QTRY_VERIFY(w->item(QStringLiteral("viewerUnavailable")));
        QCOMPARE(w->item(QStringLiteral("viewerUnavailable"))->property("text").toString(),
            QStringLiteral("图片无法打开"));
        QVERIFY(!w->item(QStringLiteral("viewerSave")));
        QVERIFY(!w->item(QStringLiteral("viewerStage")));
    }

    // The file exists, but its path came from outside: it is neither shown nor copied to the gallery.
    void receivedLocalPathIsNotOpened()
    {
        w->call("open", {localPicture(false)});
        QTRY_VERIFY(w->item(QStringLiteral("viewerUnavailable")));
        QVERIFY(!w->item(QStringLiteral("viewerSave")));
        QVERIFY(!w->item(QStringLiteral("viewerStage")));
        QCOMPARE(gallery->saves, 0);
    }

    void networkPathIsNeverLoaded()
    {
        // Once unescaped, this is \\host\share\pic.png, a Windows network path.
        w->call("open", {QStringLiteral("\\\\host\\share\\pic.png")});
        QTRY_VERIFY(w->item(QStringLiteral("viewerUnavailable")));
        QVERIFY(!w->item(QStringLiteral("viewerSave")));
    }

    void zoomStaysWithinLimits()
    {
        w->call("open", {localPicture()});
        QTRY_VERIFY(w->item(QStringLiteral("viewerPicture")));
        QQuickItem *picture = w->item(QStringLiteral("viewerPicture"));
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
        QVERIFY(w->item(QStringLiteral("viewerSave")));
        QQuickItem *page = viewer();
        // Both limits are overshot on purpose. Even from the lowest zoom, 0.8 x 10 = 8 is held at
        // 2.5; then 2.5 x 0.01 = 0.025 is raised to 0.8. QML functions with untyped parameters
        // take QVariant, hence the argument types.
        QMetaObject::invokeMethod(
            page, "zoomBy", Q_ARG(QVariant, 10.0), Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
        QCOMPARE(page->property("zoom").toReal(), 2.5);
        QMetaObject::invokeMethod(
            page, "zoomBy", Q_ARG(QVariant, 0.01), Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
        QCOMPARE(page->property("zoom").toReal(), 0.8);
        // The wheel zooms too.
        QVERIFY(w->settle());
        QQuickItem *stage = w->item(QStringLiteral("viewerStage"));
        const QPoint centre = stage->mapToScene({stage->width() / 2, stage->height() / 2}).toPoint();
        // 240 is two wheel notches of 120, turned upwards. The event goes to the window, so it
        // must find the stage by its position. Zoom is at its lower limit here, so growth can be
        // told from no effect.
        QWheelEvent wheel(centre, w->window()->mapToGlobal(centre), {}, {0, 240}, Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(w->window(), &wheel);
        QTRY_VERIFY(page->property("zoom").toReal() > 0.8);
    }

    void saveLocalPicture()
    {
        w->call("open", {localPicture()});
        QTRY_VERIFY(w->item(QStringLiteral("viewerSave")));
        QVERIFY(w->settle());
        w->click(w->item(QStringLiteral("viewerSave")));
        QTRY_COMPARE(snack(), QStringLiteral("已保存到相册"));
        QCOMPARE(gallery->saves, 1);
        // The copy keeps the file's own name, in the album's folder below the gallery root.
        QVERIFY(QFile::exists(gallery->root() + QStringLiteral("/TAVRO/pic.png")));
    }

    void serverPathLoadsFromBaseAndSavesOnce()
    {
        ManualHttpServer server;
        media::setBaseUrl(server.base().toString());
        w->call("open", {QStringLiteral("/uploads/p.png")});
        QTRY_VERIFY(viewer());
        // The picture is requested from the base address.
        QTRY_COMPARE(server.requests().value(0), QByteArray("/uploads/p.png"));
        QVERIFY(w->settle());
        QQuickItem *save = w->item(QStringLiteral("viewerSave"));
        QVERIFY(save);
        w->click(save);
        // The save is in flight: only the progress circle, and a second press starts nothing.
        QTRY_VERIFY(w->item(QStringLiteral("viewerSaving")));
        QVERIFY(!w->item(QStringLiteral("viewerSave")));
        // The button is gone by now, so the page's function is called directly: the page itself
        // has to turn down a second save, not just hide the button.
        QMetaObject::invokeMethod(viewer(), "save");
        QTRY_COMPARE(server.waiting(), 2); // the picture itself and one download
        server.autoAnswer = true;
        server.autoBody = pngBytes();
        server.answerAll(200, pngBytes());
        QTRY_COMPARE(snack(), QStringLiteral("已保存到相册"));
        QCOMPARE(gallery->saves, 1);
        // One request for showing the picture and one for the download; the second press added
        // none.
        QCOMPARE(server.requests().size(), 2);
        QTRY_VERIFY(w->item(QStringLiteral("viewerSave")));
    }

    void saveErrorsAreShownAsWorded()
    {
        gallery->grantAccess = false;
        w->call("open", {localPicture()});
        QTRY_VERIFY(w->item(QStringLiteral("viewerSave")));
        QVERIFY(w->settle());
        w->click(w->item(QStringLiteral("viewerSave")));
        QTRY_COMPARE(snack(), QStringLiteral("需要相册权限才能保存"));
        // Since the gallery counts before it saves, 0 means that access was refused before any
        // save method was reached.
        QCOMPARE(gallery->saves, 0);
    }

    void pageLeftDuringSaveIsNotTouched()
    {
        ManualHttpServer server;
        w->call("open", {server.base().toString() + QStringLiteral("/p.png")});
        QTRY_VERIFY(w->item(QStringLiteral("viewerSave")));
        QVERIFY(w->settle());
        w->click(w->item(QStringLiteral("viewerSave")));
        QTRY_COMPARE(server.waiting(), 2);
        w->call("back");
        QTRY_VERIFY(!viewer());
        QTRY_COMPARE(w->call("depth").toInt(), 1);
        // The answer comes only after the page is gone, and the save must still finish: leaving
        // the viewer does not cancel it.
        server.answerAll(200, pngBytes());
        QTRY_COMPARE(gallery->saves, 1);
        // Gives a late callback that touches the destroyed page time to show itself before the
        // case ends.
        QTest::qWait(50);
    }
};

QTEST_MAIN(TstImageViewer)
#include "tst_image_viewer.moc"
