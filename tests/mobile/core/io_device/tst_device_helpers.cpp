/*
 * Tests the helpers that hand maps and files to other apps and save pictures to a gallery. init()
 * installs a recording launcher and a gallery that writes into a temporary folder, and the helpers
 * reach both through the process-wide device settings. Downloads are answered by a local HTTP
 * server under the test's control. finish() runs each coroutine to its result; for maps and saves
 * an empty optional means success and a text is the message for the user. The recordings then show
 * what was asked, launched or saved on the way.
 */
#include "mobile/core/api/media_address.h"
#include "mobile/core/io/device_helpers.h"
#include "mobile/core/io/device_services.h"
#include "mobile/core/io/gallery_service.h"
#include "mobile/core/io/launcher.h"
#include "mobile/core/io/local_file.h"
#include "support/manual_http_server.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorotask.h>

namespace {

// Records every question and launch; opens what `opens` accepts.
class FakeLauncher : public Launcher {
public:
    QStringList asked;
    QStringList opened;
    // Both rules accept everything until a test replaces them. Keeping asked apart from opened
    // lets a test tell a target that was passed over from one that was tried and failed.
    std::function<bool(const QUrl &)> canOpenRule = [](const QUrl &) { return true; };
    std::function<bool(const QUrl &)> openRule = [](const QUrl &) { return true; };

    bool canOpen(const QUrl &url) override
    {
        // The fully encoded form makes the record comparable with the percent-encoded addresses in
        // the test rows; the default form would show Chinese titles decoded.
        asked << url.toString(QUrl::FullyEncoded);
        return canOpenRule(url);
    }
    bool open(const QUrl &url) override
    {
        opened << url.toString(QUrl::FullyEncoded);
        return openRule(url);
    }
};

// A real Pictures-folder gallery in a temporary folder that counts its saves.
class CountingGallery : public PicturesGallery {
public:
    using PicturesGallery::PicturesGallery;
    int saves = 0;
    int accessRequests = 0;
    QString lastName;
    QString lastAlbum;
    QString lastPath;
    // Counts the request and leaves the decision to the base class, so grantAccess still works.
    bool requestAccess() override
    {
        ++accessRequests;
        return PicturesGallery::requestAccess();
    }
    QString saveImage(const QByteArray &bytes, const QString &name, const QString &album) override
    {
        ++saves;
        lastName = name;
        lastAlbum = album;
        // lastName is the name the caller gave, while lastPath is where the base class put the
        // picture. They can differ: "tavro_qr_1" ends up as "tavro_qr_1.png".
        return lastPath = PicturesGallery::saveImage(bytes, name, album);
    }
    QString saveImageFile(const QString &path, const QString &album) override
    {
        ++saves;
        lastName = QFileInfo(path).fileName();
        lastAlbum = album;
        return lastPath = PicturesGallery::saveImageFile(path, album);
    }
};

// Runs the event loop until the task delivers, for at most 10 seconds. When T is itself an
// optional, the outer one says whether the task has ended and the inner one is its answer, so a
// nullopt answer still counts as finished.
template <typename T> T finish(QCoro::Task<T> task)
{
    std::optional<T> result;
    // Parameters, not captures: a lambda's captures die with the closure at the first suspension.
    auto runner = [](QCoro::Task<T> t, std::optional<T> *out) -> QCoro::Task<> {
        *out = co_await std::move(t);
    }(std::move(task), &result);
    // Giving up has to end the process: there is no value to return, and the suspended runner
    // still holds a pointer to the local result.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        qFatal("task did not finish");
    return *result;
}

// Encodes a real 4 by 3 picture, because tests expect the gallery to add ".png" to names that lack
// an extension. Repeated calls must give equal bytes, since saveRemotePicture() compares the saved
// file with a fresh call.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

using Opt = std::optional<QString>;

class TstDeviceHelpers : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeLauncher> launcher;
    std::shared_ptr<CountingGallery> gallery;
    std::unique_ptr<QTemporaryDir> dir;

    // The file object closes on return, so the bytes are written out before the caller uses the
    // path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        launcher = std::make_shared<FakeLauncher>();
        gallery = std::make_shared<CountingGallery>(dir->filePath(QStringLiteral("Pictures")));
        device::setLauncher(launcher);
        device::setGallery(gallery);
        // The registry, the base address and the download timeout are static and outlive a test.
        // Without these resets, the 200 ms set by remoteDownloadDeadline() would also apply to
        // later downloads.
        LocalFileRegistry::clear();
        media::setBaseUrl({});
        GallerySave::downloadTimeout = std::chrono::milliseconds(30000);
    }

    void coordinates_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal") << 39.9 << "39.9";
        // Whole numbers keep one decimal, so 116 is written as "116.0".
        QTest::newRow("whole") << 116.0 << "116.0";
        QTest::newRow("negative whole") << -180.0 << "-180.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("long fraction") << 31.230416 << "31.230416";
        // Default number formatting would switch to an exponent here and give "1e-07", so the text
        // has to be in plain decimal form.
        QTest::newRow("tiny, no exponent") << 0.0000001 << "0.0000001";
    }
    void coordinates()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(maplinks::coordinate(value), text);
    }

    void mapTargetsInOrder_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("targets");
        // The list order is the order of trial: the geo scheme first, then the three web maps.
        // Only the first two targets carry the title.
        QTest::newRow("named place")
            << 39.9 << 116.4 << "天安门"
            << QStringList{"geo:39.9,116.4?q=39.9,116.4(%E5%A4%A9%E5%AE%89%E9%97%A8)",
                   "https://maps.apple.com/?ll=39.9,116.4&q=%E5%A4%A9%E5%AE%89%E9%97%A8",
                   "https://www.google.com/maps/search/?api=1&query=39.9,116.4",
                   "https://www.openstreetmap.org/?mlat=39.9&mlon=116.4#map=17/39.9/116.4"};
        // A title of blanks counts as empty and is replaced by the default label 位置, seen here
        // percent-encoded.
        QTest::newRow("whole numbers, empty title")
            << 39.0 << -116.0 << "  "
            << QStringList{"geo:39.0,-116.0?q=39.0,-116.0(%E4%BD%8D%E7%BD%AE)",
                   "https://maps.apple.com/?ll=39.0,-116.0&q=%E4%BD%8D%E7%BD%AE",
                   "https://www.google.com/maps/search/?api=1&query=39.0,-116.0",
                   "https://www.openstreetmap.org/?mlat=39.0&mlon=-116.0#map=17/39.0/-116.0"};
        // A raw "&" would end the query value and a raw "#" would start the fragment, so they
        // become %26 and %23. Parentheses stay as they are.
        QTest::newRow("title with reserved characters")
            << 1.5 << 2.25 << "A&B #1 (x)"
            << QStringList{"geo:1.5,2.25?q=1.5,2.25(A%26B%20%231%20(x))",
                   "https://maps.apple.com/?ll=1.5,2.25&q=A%26B%20%231%20(x)",
                   "https://www.google.com/maps/search/?api=1&query=1.5,2.25",
                   "https://www.openstreetmap.org/?mlat=1.5&mlon=2.25#map=17/1.5/2.25"};
    }
    void mapTargetsInOrder()
    {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(QString, title);
        QFETCH(QStringList, targets);
        // Refusing every target makes the helper walk the whole list, so asked holds the complete
        // order while nothing is launched.
        launcher->canOpenRule = [](const QUrl &) { return false; };
        QCOMPARE(finish(openLocationInMaps({lat, lng, title})), Opt(QStringLiteral("无法打开地图")));
        QCOMPARE(launcher->asked, targets);
        QVERIFY(launcher->opened.isEmpty());
    }

    void mapsStopAtFirstTargetThatOpens()
    {
        // No geo handler; the Apple address is offered but fails to launch; Google opens.
        launcher->canOpenRule = [](const QUrl &u) { return u.scheme() == QLatin1String("https"); };
        launcher->openRule = [](const QUrl &u) { return u.host() != QLatin1String("maps.apple.com"); };
        QCOMPARE(finish(openLocationInMaps({39.9, 116.4, QStringLiteral("x")})), Opt());
        // The three questions are geo, Apple and Google. The two launches are Apple, which is
        // recorded although it fails, and Google; OpenStreetMap is not reached.
        QCOMPARE(launcher->asked.size(), 3);
        QCOMPARE(launcher->opened.size(), 2);
        QVERIFY(launcher->opened.last().startsWith(QLatin1String("https://www.google.com/maps/search/")));
    }

    void saveRemotePicture()
    {
        ManualHttpServer server;
        server.autoAnswer = true;
        server.autoBody = pngBytes();
        media::setBaseUrl(server.base().toString());
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // A path under /uploads/ is resolved against the base address set above and downloaded,
        // not looked up on the local disk.
        QCOMPARE(finish(GallerySave::saveFromPath(QStringLiteral("/uploads/a.png"))), Opt());
        QCOMPARE(server.requests(), QList<QByteArray>{"/uploads/a.png"});
        QCOMPARE(gallery->saves, 1);
        QVERIFY(gallery->lastAlbum.isEmpty());
        QVERIFY(gallery->lastName.startsWith(QLatin1String("tavro_")));
        // "tavro_" has six characters, so mid(6) is the millisecond timestamp. If the rest were
        // not a number, toLongLong() would give 0 and the lower bound would fail.
        const qint64 stamp = gallery->lastName.mid(6).toLongLong();
        QVERIFY(stamp >= before && stamp <= QDateTime::currentMSecsSinceEpoch());
        // Stored with the picture's own extension, bytes intact.
        QVERIFY(gallery->lastPath.endsWith(QLatin1String(".png")));
        QFile saved(gallery->lastPath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), pngBytes());
    }

    void remoteFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray("missing");
        QTest::newRow("500") << 500 << QByteArray("oops");
        // A successful status is not enough: an empty body also counts as a failed save and must
        // not reach the gallery.
        QTest::newRow("empty 200") << 200 << QByteArray();
    }
    void remoteFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ManualHttpServer server;
        server.autoAnswer = true;
        server.autoStatus = status;
        server.autoBody = body;
        const QString url = server.base().toString() + QStringLiteral("/p.png");
        QCOMPARE(finish(GallerySave::saveFromPath(url)), Opt(QStringLiteral("保存失败")));
        // One request per attempt shows that a failed download is not retried.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(gallery->saves, 0);
    }

    void remoteDownloadDeadline()
    {
        ManualHttpServer server; // never answers
        GallerySave::downloadTimeout = std::chrono::milliseconds(200);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(finish(GallerySave::saveFromPath(server.base().toString() + QStringLiteral("/slow.png"))),
            Opt(QStringLiteral("保存失败")));
        // Five seconds leaves slack for a slow machine, yet stays below both the 10 second limit
        // in finish() and the 30 second default timeout, so only the 200 ms deadline can explain
        // the result.
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(gallery->saves, 0);
    }

    void accessRefusedBeforeAnyDownload()
    {
        ManualHttpServer server;
        server.autoAnswer = true;
        server.autoBody = pngBytes();
        gallery->grantAccess = false;
        QCOMPARE(finish(GallerySave::saveFromPath(server.base().toString() + QStringLiteral("/p.png"))),
            Opt(QStringLiteral("需要相册权限才能保存")));
        QCOMPARE(finish(GallerySave::saveBytes(pngBytes(), QStringLiteral("qr.png"))),
            Opt(QStringLiteral("需要相册权限才能保存")));
        // Runs the event loop a little longer, so a download started in spite of the refusal would
        // reach the server before its request list is checked.
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
        // One request for each of the two save calls: the refusal is not remembered between them.
        QCOMPARE(gallery->accessRequests, 2);
        QCOMPARE(gallery->saves, 0);
    }

    void saveLocalFile()
    {
        const QString path = writeFile(QStringLiteral("photo.png"), pngBytes());
        QCOMPARE(finish(GallerySave::saveFromPath(path)), Opt());
        // Local files go into the TAVRO album, whereas downloads and raw bytes are saved with an
        // empty album name.
        QCOMPARE(gallery->lastAlbum, QStringLiteral("TAVRO"));
        QVERIFY(QFile::exists(gallery->root() + QStringLiteral("/TAVRO/photo.png")));
        // A second save keeps the first picture.
        QCOMPARE(finish(GallerySave::saveFromPath(path)), Opt());
        QVERIFY(QFile::exists(gallery->root() + QStringLiteral("/TAVRO/photo (1).png")));
    }

    void saveLocalFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/x.png");
        // In the string itself this path starts with two backslashes, which Windows reads as a
        // share on another host. Such paths, also when written with slashes, must end with the
        // same message as a missing file and leave the gallery untouched.
        QTest::newRow("network path") << QStringLiteral("\\\\attacker.example\\share\\x.png");
        QTest::newRow("network path, slashes") << QStringLiteral("//attacker.example/share/x.png");
    }
    void saveLocalFailures()
    {
        QFETCH(QString, path);
        QCOMPARE(finish(GallerySave::saveFromPath(path)), Opt(QStringLiteral("保存失败")));
        QCOMPARE(gallery->saves, 0);
    }

    void saveBytes()
    {
        // Empty data is turned down before the gallery is asked to save, so the count stays at 0.
        QCOMPARE(finish(GallerySave::saveBytes({}, QStringLiteral("qr"))), Opt(QStringLiteral("保存失败")));
        QCOMPARE(gallery->saves, 0);
        QCOMPARE(finish(GallerySave::saveBytes(pngBytes(), QStringLiteral("tavro_qr_1"))), Opt());
        QCOMPARE(gallery->lastName, QStringLiteral("tavro_qr_1"));
        QVERIFY(gallery->lastAlbum.isEmpty());
        QVERIFY(QFile::exists(gallery->root() + QStringLiteral("/tavro_qr_1.png")));
    }

    void openFile_data()
    {
        // In this table a leading "@" stands for the temporary folder, whose path is known only at
        // run time. In the launched column a lone "@" means the file's own URL, and an empty text
        // means that nothing may be launched.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("launched");
        QTest::newRow("empty") << QString() << false << false << QString();
        QTest::newRow("blank") << QStringLiteral("   ") << false << false << QString();
        // The blanks around the address are trimmed before launching, and a web address needs no
        // entry in the registry.
        QTest::newRow("web address") << QStringLiteral(" https://cdn.example/f.pdf ") << false << true
                                     << QStringLiteral("https://cdn.example/f.pdf");
        QTest::newRow("server path") << QStringLiteral("/uploads/f.pdf") << false << true
                                     << QStringLiteral("https://im.example/uploads/f.pdf");
        // This row and the next two show that both conditions count: a local file opens only if it
        // exists and has been remembered.
        QTest::newRow("missing trusted file") << QStringLiteral("@missing.pdf") << true << false << QString();
        QTest::newRow("existing untrusted file") << QStringLiteral("@doc.pdf") << false << false << QString();
        QTest::newRow("existing trusted file")
            << QStringLiteral("@doc.pdf") << true << true << QStringLiteral("@");
        // Remembering does not help a network path: this row and the two after it are refused
        // although the value is in the registry. The last one names the host through a file URL
        // instead.
        QTest::newRow("network path")
            << QStringLiteral("\\\\host\\share\\run.exe") << true << false << QString();
        QTest::newRow("network path, slashes")
            << QStringLiteral("//host/share/run.exe") << true << false << QString();
        QTest::newRow("file URL of a host")
            << QStringLiteral("file://host/share/run.exe") << true << false << QString();
    }
    void openFile()
    {
        QFETCH(QString, value);
        QFETCH(bool, remember);
        QFETCH(bool, opens);
        QFETCH(QString, launched);
        media::setBaseUrl(QStringLiteral("https://im.example"));
        writeFile(QStringLiteral("doc.pdf"), "%PDF");
        if (value.startsWith(QLatin1Char('@')))
            value = dir->filePath(value.mid(1));
        // Comes after the "@" has been replaced, so the registry holds the same full path that is
        // then opened.
        if (remember)
            LocalFileRegistry::remember(value);
        QCOMPARE(finish(openWithSystemApp(value)), opens);
        if (launched.isEmpty()) {
            // A refusal has to happen before the launcher is called; a launch that was tried and
            // failed would leave an entry here.
            QVERIFY(launcher->opened.isEmpty());
        } else {
            QCOMPARE(launcher->opened.size(), 1);
            const QString expected = launched == QLatin1String("@")
                ? QUrl::fromLocalFile(QFileInfo(value).absoluteFilePath()).toString(QUrl::FullyEncoded)
                : launched;
            QCOMPARE(launcher->opened.first(), expected);
        }
    }

    void openFileAnswersWhatTheSystemReports()
    {
        launcher->openRule = [](const QUrl &) { return false; };
        // The launch is tried once and its false is passed on, so the caller learns that no app
        // took the address.
        QCOMPARE(finish(openWithSystemApp(QStringLiteral("https://cdn.example/f.pdf"))), false);
        QCOMPARE(launcher->opened.size(), 1);
    }

    void qrPayload() { QCOMPARE(imQrPayload(QStringLiteral("10000002")), QStringLiteral("tavro:10000002")); }
};

QTEST_GUILESS_MAIN(TstDeviceHelpers)
#include "tst_device_helpers.moc"
