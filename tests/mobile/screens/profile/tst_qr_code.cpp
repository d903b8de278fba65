/*
 * Checks the profile QR code from the bare symbol, through the rendered PNG and its file name, up
 * to the page itself, worked by clicks. Page cases put a user straight into the provider, load the
 * page in a QML window and read its items by object name. Before each case the gallery is pointed
 * at a temporary folder and sharing at a recorder, so what a click saves or shares can be
 * inspected afterwards.
 */
#include "mobile/core/io/device_services.h"
#include "mobile/core/io/gallery_service.h"
#include "mobile/core/io/share_service.h"
#include "mobile/models/current_user.h"
#include "mobile/screens/profile/qr_code.h"
#include "mobile/screens/profile/qr_code_screen_model.h"
#include "mobile/widgets/im_provider_qml.h"
#include "support/provider_probe.h"
#include "support/qml_test_support.h"
#include "support/temp_key_value_store.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in for the platform's sharing. The file's bytes are read during the call, so a check does
// not depend on the file still being there afterwards.
class RecordingShare : public ShareService {
public:
    struct Call {
        QString text, path, mimeType;
        QByteArray bytes;
    };
    QList<Call> calls;
    bool fail = false;
    void shareFile(const QString &text, const QString &filePath, const QString &mimeType) override
    {
        // The throw comes before anything is recorded, so a refused share leaves the list empty.
        if (fail)
            throw std::runtime_error("refused");
        QFile f(filePath);
        f.open(QIODevice::ReadOnly);
        calls.append({text, filePath, mimeType, f.readAll()});
    }
};

// The page is pushed as soon as the navigator is complete, so loading this text is all a case
// needs to reach the QR page.
const QByteArray kHarness = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

ApplicationWindow {
    width: 460
    height: 820
    visible: true
    Navigator {
        anchors.fill: parent
        Component.onCompleted: pushPage("qrc:/qt/qml/Tavro/Mobile/screens/profile/QrCodeScreen.qml", {}, null, true)
    }
}
)QML";

} // namespace

class TstQrCode : public QObject {
    Q_OBJECT

    std::unique_ptr<TempKeyValueStore> kv;
    std::unique_ptr<ImProvider> im;
    std::shared_ptr<PicturesGallery> gallery;
    std::shared_ptr<RecordingShare> share;
    std::unique_ptr<QTemporaryDir> pictures;
    std::unique_ptr<QmlWindow> w;

    // Fills the session directly, with no login step. Cases call it before show(), so that the
    // page is built with the user already in place.
    void signInAs(const QString &imNumber)
    {
        User u;
        u.id = u"7"_s;
        u.nickname = u"陈晓明"_s;
        u.imNumber = imNumber;
        sessionOf(im).signedInUser = u;
        ImProviderProbe::signedIn(*im) = true;
    }
    bool show()
    {
        w = std::make_unique<QmlWindow>();
        return w->load(kHarness) && w->settle();
    }
    // Needs a window loaded by show(), since the item is used without a null check.
    QString snack() const { return w->item(u"pageSnackBars"_s)->property("currentText").toString(); }

private slots:
    void init()
    {
        kv = std::make_unique<TempKeyValueStore>();
        im = std::make_unique<ImProvider>();
        ImProviderQml::install(im.get());
        pictures = std::make_unique<QTemporaryDir>();
        // The case keeps its own shared pointer, so it can still change grantAccess after the
        // gallery has been installed.
        gallery = std::make_shared<PicturesGallery>(pictures->path());
        device::setGallery(gallery);
        share = std::make_shared<RecordingShare>();
        device::setShare(share);
    }
    void cleanup()
    {
        // The window goes first: the provider was installed for QML as a raw pointer, which must
        // not be used once im is reset. The store was made before the provider and is released
        // after it.
        w.reset();
        im.reset();
        device::setGallery(nullptr);
        device::setShare(nullptr);
        kv.reset();
        resetCurrentUserId();
    }

    // Level L, never raised: a short payload stays a 21-module version 1 symbol, which a raised level
    // (or encodeText's default) would also fit, but at level M or higher.
    void symbolOfAKnownPayload_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("modules");
        // This payload is 14 bytes and version 1 holds 17 at level L, hence 21 modules. The next
        // one is 24 bytes, too many for version 1 but within the 32 of version 2, which is 25
        // modules wide.
        QTest::addRow("IM number") << u"tavro:10000001"_s << 21;
        QTest::addRow("longer") << u"tavro:100000011234567890"_s << 25;
    }
    void symbolOfAKnownPayload()
    {
        QFETCH(QString, payload);
        QFETCH(int, modules);
        const qrcodegen::QrCode code = qr::encode(payload);
        QCOMPARE(code.getSize(), modules);
        QCOMPARE(code.getErrorCorrectionLevel(), qrcodegen::QrCode::Ecc::LOW);
    }

    // The saved picture is the white box at three times its logical size; inside its margin the quiet
    // zone is white and the top-left finder starts right after it.
    void savedPngDecodesBack()
    {
        const QImage image = QImage::fromData(qr::renderAreaPng(u"tavro:10000001"_s));
        QCOMPARE(image.size(), QSize(756, 756));
        const int quietStart = int(qr::kBoxMargin * 3);
        const int symbolStart = int((qr::kBoxMargin + qr::kQuietZone) * 3);
        // Three depths in the quiet zone: just inside its outer edge, its middle and just before
        // the symbol. Each is read on the diagonal and at half height (378 of 756), so both the
        // corner and the left side have to be white.
        for (int p : {quietStart + 1, (quietStart + symbolStart) / 2, symbolStart - 1}) {
            QCOMPARE(QColor(image.pixel(p, p)), QColor(Qt::white));
            QCOMPARE(QColor(image.pixel(p, 378)), QColor(Qt::white));
        }
        QCOMPARE(QColor(image.pixel(symbolStart + 1, symbolStart + 1)), QColor(Qt::black));
        // The far corner of the symbol (bottom right) is never a finder: the finder ends 7 modules in.
        const qreal module = (qr::kCodeSize - 2 * qr::kQuietZone) * 3 / 21;
        // The offsets hit the centre of column 7, row 3, counted from 0. The top-left finder
        // covers columns 0 to 6 and the strip beside it is light in every symbol, so the result
        // does not depend on the payload.
        QCOMPARE(QColor(image.pixel(symbolStart + int(7.5 * module), symbolStart + int(3.5 * module))),
            QColor(Qt::white));
        // The corners outside the rounded box are left transparent.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    // Unwanted characters are dropped, not replaced: "../../etc/x" loses its dots and slashes and
    // gives "etcx". ASCII letters, digits, hyphen and underscore stay; a number with none of these
    // leaves the bare prefix.
    void fileNames_data()
    {
        QTest::addColumn<QString>("im");
        QTest::addColumn<QString>("stem");
        QTest::addRow("digits") << "10000001" << "tavro_qr_10000001";
        QTest::addRow("path") << "../../etc/x" << "tavro_qr_etcx";
        QTest::addRow("separators and blanks") << "a/b\\c d:e*?" << "tavro_qr_abcde";
        QTest::addRow("kept") << "Ab-9_z" << "tavro_qr_Ab-9_z";
        QTest::addRow("non-ASCII letters") << "号码１２" << "tavro_qr_";
    }
    void fileNames()
    {
        QFETCH(QString, im);
        QFETCH(QString, stem);
        QCOMPARE(QrCodeScreenModel::fileStem(im), stem);
    }

    // A number of blanks counts as no number: the nickname still shows, but the code and both
    // buttons cannot be found on the page.
    void noImNumberShowsNoCode_data()
    {
        QTest::addColumn<QString>("im");
        QTest::addRow("empty") << "";
        QTest::addRow("blanks") << "   ";
    }
    void noImNumberShowsNoCode()
    {
        QFETCH(QString, im);
        signInAs(im);
        QVERIFY(show());
        QCOMPARE(w->item("qrNickname")->property("text").toString(), "陈晓明");
        QCOMPARE(w->item("qrImNumber")->property("text").toString(), "暂无 IM 号");
        QVERIFY(!w->item("qrArea"));
        QVERIFY(!w->item("qrSave"));
        QVERIFY(!w->item("qrShare"));
    }

    // Saving writes the same picture as the page paints, named from the trimmed IM number.
    void saveGoesToTheGallery()
    {
        signInAs(u" 10000001 "_s);
        QVERIFY(show());
        QCOMPARE(w->item("qrImNumber")->property("text").toString(), "10000001");
        QCOMPARE(w->item("qrArea")->property("payload").toString(), "tavro:10000001");
        w->click(w->item("qrSave"));
        QTRY_COMPARE(snack(), "已保存到相册");
        const QStringList files = QDir(pictures->path()).entryList(QDir::Files);
        QCOMPARE(files, QStringList{"tavro_qr_10000001.png"});
        const QImage saved(QDir(pictures->path()).filePath(files.first()));
        QCOMPARE(saved, QImage::fromData(qr::renderAreaPng(u"tavro:10000001"_s)));
        QVERIFY(w->item("qrSave")->isEnabled());
    }

    // The gallery's own wording reaches the user, and the button is enabled again so that the save
    // can be retried.
    void refusedGalleryPassesItsMessage()
    {
        gallery->grantAccess = false;
        signInAs(u"10000001"_s);
        QVERIFY(show());
        w->click(w->item("qrSave"));
        QTRY_COMPARE(snack(), "需要相册权限才能保存");
        QVERIFY(w->item("qrSave")->isEnabled());
    }

    void shareHandsOverTheFile_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("message");
        QTest::addRow("shared") << false << "";
        QTest::addRow("refused") << true << "分享失败";
    }
    void shareHandsOverTheFile()
    {
        QFETCH(bool, fail);
        QFETCH(QString, message);
        share->fail = fail;
        signInAs(u"10000001"_s);
        QVERIFY(show());
        w->click(w->item("qrShare"));
        // The exception's text, "refused", is not what the user sees; the page shows its own fixed
        // message.
        if (fail) {
            QTRY_COMPARE(snack(), message);
            QVERIFY(share->calls.isEmpty());
            return;
        }
        // Compared without polling, so the share has to be reached before the click returns.
        QCOMPARE(share->calls.size(), 1);
        const RecordingShare::Call call = share->calls.first();
        QCOMPARE(call.text, "我的 TAVRO 二维码");
        QCOMPARE(call.mimeType, "image/png");
        QCOMPARE(QFileInfo(call.path).fileName(), "tavro_qr_10000001.png");
        QCOMPARE(QImage::fromData(call.bytes).size(), QSize(756, 756));
        // A message could arrive late, so some time passes before checking that a successful share
        // stays silent.
        QTest::qWait(50);
        QCOMPARE(snack(), QString());
    }
};

QTEST_MAIN(TstQrCode)
#include "tst_qr_code.moc"
