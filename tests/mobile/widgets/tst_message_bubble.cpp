/*
 * Loads chat bubbles, avatars and separators as small QML snippets in a real window, taps them,
 * and compares the texts, positions and states of the items found by object name. Each check
 * starts from a QML string that is wrapped by the view harness and loaded into a fresh window. The
 * outside world is replaced by two recording fakes, one for opening addresses and one for playing
 * voice notes. Those fakes, the voice playback singleton and the registry of local files are
 * process-wide, so they are set up again or taken out around the tests.
 */
#include "mobile/core/api/media_address.h"
#include "mobile/core/io/device_services.h"
#include "mobile/core/io/launcher.h"
#include "mobile/core/io/local_file.h"
#include "mobile/models/bounded_text.h"
#include "mobile/widgets/voice_playback.h"
#include "view_harness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

namespace {

// Stands in for the system's way of opening an address. Claiming that every address can be opened
// makes the bubble go on to open(), where the attempt is recorded.
class RecordingLauncher : public Launcher {
public:
    explicit RecordingLauncher(bool answer)
        : answer(answer)
    {
    }
    // The result that open() reports: false plays a system that could not open the address, true
    // one that did.
    bool answer;
    QList<QUrl> opened;
    bool canOpen(const QUrl &) override { return true; }
    bool open(const QUrl &url) override
    {
        // Recorded before answering, so a refused address is listed as well.
        opened << url;
        return answer;
    }
};

// A silent player driven by the test: it records the addresses it is given and emits the end or
// the failure of playback on demand.
class FakeVoicePlayer : public VoiceAudioPlayer {
public:
    // VoicePlayback creates the player through the factory and owns it, so the test reaches the
    // newest one through this pointer. It is null when that player has been destroyed.
    static inline FakeVoicePlayer *last = nullptr;
    QStringList played;
    FakeVoicePlayer() { last = this; }
    ~FakeVoicePlayer() override
    {
        // A new player may be constructed before the old one is destroyed. Without this check the
        // old destructor would wipe the pointer to the new player.
        if (last == this)
            last = nullptr;
    }
    void play(const QUrl &address) override { played << address.toString(); }
    void stop() override { }
    void fail() { emit failed(); }
    void finish() { emit finished(); }
};

// Wraps properties, separated by semicolons, in a bubble. The two widths differ on purpose: 72 %
// of 640 is 460.8 but 72 % of 800 is 576, so widthLimit() can tell which one the bubble uses. The
// properties go in verbatim, so a backslash in a value must be escaped for QML as well as for C++.
QByteArray bubble(const QByteArray &props)
{
    return "MessageBubble { width: 800; screenWidth: 640; " + props + " }";
}

} // namespace

// Holds one window at a time in w. The window owns every item looked up through it, so item
// pointers last only until the next show() or cleanup().
class TstMessageBubble : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlWindow> w;

    // Replaces the current window, which makes item pointers from an earlier call dangle; look
    // items up again after each call. Returns whether the view loaded.
    bool show(const QByteArray &body)
    {
        w = std::make_unique<QmlWindow>();
        return w->load(viewHarness(body));
    }

private slots:
    void initTestCase()
    {
        muteImageLoadWarnings();
        // Relative addresses such as /uploads/a.m4a are resolved against this base, so the full
        // addresses expected further down depend on it.
        media::setBaseUrl(QStringLiteral("https://im.example.com"));
    }
    void init()
    {
        // The playback object is a singleton that outlives each test. The factory is installed
        // before the reset, so playback starts over with the fake player in place.
        VoicePlayback::setPlayerFactory([] { return std::make_unique<FakeVoicePlayer>(); });
        VoicePlayback::instance()->resetForTesting();
        LocalFileRegistry::clear();
    }
    // Runs after every test function and every data row, so no view is still alive when init()
    // resets the shared state for the next one.
    void cleanup() { w.reset(); }

    // A picture or a file bubble gets its message's content whole, since it loads or opens it: a content
    // of megabytes must still be laid out only as far as a message's text is, and draw at once.
    void hugeAddressDrawsQuickly_data()
    {
        // The second column is the object name of the text that stands in for the content: the
        // caption of a picture that does not load, or the file name taken from the address.
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<QString>("shownIn");
        QTest::newRow("picture that cannot be shown") << QByteArray("type: 1") << "pictureCaption";
        QTest::newRow("file without a name") << QByteArray("type: 3") << "fileName";
    }
    void hugeAddressDrawsQuickly()
    {
        QFETCH(QByteArray, props);
        QFETCH(QString, shownIn);
        QVERIFY(show(bubble("objectName: \"huge\"; " + props)));
        // The window must be on screen before the clock starts; otherwise the time to open it
        // would count, and a hidden window may not swap frames at all.
        QVERIFY(QTest::qWaitForWindowExposed(w->window()));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
        // Sanitizers slow the code many times over, so builds with them use a tenth of the size
        // and leave out the time limit below.
        constexpr qsizetype kHugeSize = 5'000'000;
#else
        constexpr qsizetype kHugeSize = 500'000;
#endif
        QString huge;
        // The repeated piece is 26 UTF-16 units long, as the emoji takes two. The loop therefore
        // passes the target by at most 25 units, and the spare 64 avoid a last reallocation:
        // 192,308 pieces make 5,000,008 units.
        huge.reserve(kHugeSize + 64);
        while (huge.size() < kHugeSize)
            huge += QStringLiteral("很长的地址 long address 123 😀 ");
        QElapsedTimer clock;
        clock.start();
        // The clock is already running, so the work done by the bindings while the property is set
        // counts towards the limit too.
        w->item(QStringLiteral("huge"))->setProperty("content", huge);
        // Created after the content is set, so frames swapped before the change are not counted.
        // The update() that follows asks for a frame even if the change itself did not schedule
        // one.
        QSignalSpy frame(w->window(), &QQuickWindow::frameSwapped);
        w->window()->update();
        QVERIFY(frame.wait());
        const qint64 elapsed = clock.elapsed();
        QQuickItem *text = w->item(shownIn);
        QVERIFY(text);
        const QString shown = text->property("text").toString();
        // The extra unit is the ellipsis, U+2026, which marks that the text was cut.
        QVERIFY(shown.size() <= kShownTextLimit + 1);
        QVERIFY(shown.endsWith(QChar(0x2026)));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
        QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("%1 ms to the first frame").arg(elapsed)));
#else
        Q_UNUSED(elapsed);
#endif
    }

    // Every kind of bubble builds without a warning and shows what the message holds.
    void contentByType_data()
    {
        // Each row gives the bubble's properties, the object name of one text in it, and what that
        // text must hold.
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("expected");

        // Markup in a message is expected back with its tags, as the characters the sender typed.
        QTest::newRow("text") << QByteArray("content: \"你好 <b>世界</b>\"") << "messageText"
                              << "你好 <b>世界</b>";
        QTest::newRow("quote") << QByteArray("content: \"好\"; replyLabel: \"原来的话\"") << "replyLabel"
                               << "原来的话";
        // The pin and the trailing coordinates are taken off, which leaves the place name as the
        // title.
        QTest::newRow("location") << QByteArray("content: \"📍 望京SOHO 39.996794,116.480881\"")
                                  << "locationTitle"
                                  << "望京SOHO";
        // The short form has no place name; its coordinates are written out to six decimals, so
        // 39.9 becomes 39.900000.
        QTest::newRow("location coord") << QByteArray("content: \"[loc]39.9,116.4\"") << "locationCoord"
                                        << "39.900000,116.400000";
        // Latitude ends at 90 and longitude at 180, so 200,500 is no place on Earth and the
        // message falls back to plain text.
        QTest::newRow("refused location") << QByteArray("content: \"📍 somewhere 200,500\"") << "messageText"
                                          << "📍 somewhere 200,500";
        // After the C++ and QML escapes the content is D:\photos\trip.jpg, and the caption keeps
        // the part after the last backslash. The next row has forward slashes only and is shown
        // whole.
        QTest::newRow("missing picture")
            << QByteArray("type: 1; content: \"D:\\\\photos\\\\trip.jpg\"") << "pictureCaption"
            << "trip.jpg";
        QTest::newRow("missing picture, no backslash")
            << QByteArray("type: 1; content: \"/nope/trip.jpg\"") << "pictureCaption"
            << "/nope/trip.jpg";
        // For a voice note fileSize carries the length in seconds, so 5 reads 0:05; without it the
        // label reads 0:00.
        QTest::newRow("voice") << QByteArray(
            "type: 2; messageId: \"v\"; content: \"/uploads/v.m4a\"; fileSize: 5")
                               << "voiceLength"
                               << "0:05";
        QTest::newRow("voice without length")
            << QByteArray("type: 2; content: \"/uploads/v.m4a\"") << "voiceLength"
            << "0:00";
        // Sizes count in units of 1024: 1048576 is 1024 × 1024, hence 1.0 MB.
        QTest::newRow("file") << QByteArray("type: 3; content: \"/uploads/a/report.pdf\"; fileSize: 1048576")
                              << "fileSize"
                              << "1.0 MB";
        QTest::newRow("file name from content")
            << QByteArray("type: 3; content: \"/uploads/a/report.pdf\"") << "fileName"
            << "report.pdf";
        QTest::newRow("file name") << QByteArray("type: 3; content: \"/uploads/x\"; fileName: \"年报.pdf\"")
                                   << "fileName"
                                   << "年报.pdf";
        QTest::newRow("sticker") << QByteArray("type: 4; content: \"🎉\"") << "stickerText"
                                 << "🎉";
        // With no redPacketLabel given, the card shows its own default label; the claimed row
        // further down overrides it.
        QTest::newRow("red packet") << QByteArray("type: 5; content: \"恭喜发财\"") << "redPacketLabel"
                                    << "查看红包";
        QTest::newRow("red packet text") << QByteArray("type: 5; content: \"恭喜发财\"") << "redPacketText"
                                         << "恭喜发财";
        QTest::newRow("red packet claimed")
            << QByteArray("type: 5; content: \"x\"; redPacketLabel: \"红包已领完\"; redPacketFaded: true")
            << "redPacketLabel"
            << "红包已领完";
    }

    void contentByType()
    {
        QFETCH(QByteArray, props);
        QFETCH(QString, objectName);
        QFETCH(QString, expected);
        // The expected text is the same for sent and received messages, so each row is loaded once
        // for each side.
        for (const char *side : {"false", "true"}) {
            QVERIFY(show(bubble(props + "; outgoing: " + side)));
            QTRY_COMPARE(textOf(*w, objectName), expected);
        }
    }

    void fileWithoutSize()
    {
        QVERIFY(show(bubble("type: 3; content: \"/uploads/a.pdf\"")));
        QVERIFY(w->item(QStringLiteral("fileName")));
        // An unknown size leaves the size text out instead of showing zero bytes.
        QVERIFY(!w->item(QStringLiteral("fileSize")));
    }

    void sides()
    {
        QVERIFY(show(bubble("content: \"hi\"; outgoing: true; readLabel: \"未读\"")));
        QQuickItem *box = w->item(QStringLiteral("bubbleBox"));
        QVERIFY(box);
        const QPointF right = box->mapToScene(QPointF(box->width(), 0));
        // The bubble is 800 wide and the box keeps a margin of 6, so its right edge is at 794. The
        // received message below mirrors this, with its left edge at 6.
        QCOMPARE(right.x(), 800.0 - 6);
        QCOMPARE(textOf(*w, "readLabel"), QStringLiteral("未读"));

        // Incoming: at the left, never a read label.
        QVERIFY(show(bubble("content: \"hi\"; readLabel: \"3/5\"")));
        // The earlier pointer belonged to the window that show() has just replaced.
        box = w->item(QStringLiteral("bubbleBox"));
        QCOMPARE(box->mapToScene(QPointF(0, 0)).x(), 6.0);
        QVERIFY(!w->item(QStringLiteral("readLabel")));
    }

    // The width limit is 72 % of the width the bubble sees, whatever its own width.
    void widthLimit()
    {
        // Swapping every fifth letter for a space gives 80 words of four letters, so the text can
        // wrap and is far too long for one line.
        const QByteArray longText = "content: \"" + QByteArray(400, 'x').replace("xxxxx", "xxxx ") + "\"";
        QVERIFY(show(bubble(longText)));
        QQuickItem *box = w->item(QStringLiteral("bubbleBox"));
        // The limit is 460.8, with half a pixel for rounding. The lower bound of 384 proves that
        // the text really fills the box up to the limit, since a box that is too narrow would pass
        // the first check alone.
        QVERIFY(box->width() <= 640 * 0.72 + 0.5);
        QVERIFY(box->width() > 640 * 0.6);
    }

    void senderName()
    {
        // The name needs both showSender and a received message; the two later views each break
        // one of these conditions.
        QVERIFY(show(bubble("content: \"hi\"; senderName: \"小王\"; showSender: true")));
        QCOMPARE(textOf(*w, "senderName"), QStringLiteral("小王"));
        QVERIFY(show(bubble("content: \"hi\"; senderName: \"小王\"; showSender: false")));
        QVERIFY(!w->item(QStringLiteral("senderName")));
        QVERIFY(show(bubble("content: \"hi\"; senderName: \"小王\"; showSender: true; outgoing: true")));
        QVERIFY(!w->item(QStringLiteral("senderName")));
    }

    void voiceFollowsThePlayer()
    {
        // Both bubbles contain a voiceIcon, and the lookup has to give the first one: the address
        // checked after the tap is that of note a.
        QVERIFY(show("Column { "
            + bubble("type: 2; messageId: \"a\"; content: \"/uploads/a.m4a\"; fileSize: 3") + " "
            + bubble("objectName: \"other\"; type: 2; messageId: \"b\"; content: \"/uploads/b.m4a\"")
            + " }"));
        QQuickItem *icon = w->item(QStringLiteral("voiceIcon"));
        QVERIFY(icon);
        QCOMPARE(icon->property("state").toString(), QStringLiteral("mic"));
        w->click(icon);
        QTRY_COMPARE(icon->property("state").toString(), QStringLiteral("pause"));
        // Comparing the whole list also proves that one tap started playback once, with the
        // relative address made absolute.
        QCOMPARE(FakeVoicePlayer::last->played, QStringList{"https://im.example.com/uploads/a.m4a"});

        // A note that cannot be played brings the microphone back.
        FakeVoicePlayer::last->fail();
        QTRY_COMPARE(icon->property("state").toString(), QStringLiteral("mic"));
        QCOMPARE(VoicePlayback::instance()->currentId(), QString());

        // Tapping the playing note stops it.
        w->click(icon);
        QTRY_COMPARE(icon->property("state").toString(), QStringLiteral("pause"));
        w->click(icon);
        QTRY_COMPARE(icon->property("state").toString(), QStringLiteral("mic"));
    }

    void localVoiceCannotPlay()
    {
        QVERIFY(show(bubble("type: 2; messageId: \"a\"; content: \"C:\\\\voice\\\\a.m4a\"; fileSize: 75")));
        // A length of 75 seconds is expected as 1:00 and not 1:15, so the label stops at one
        // minute.
        QCOMPARE(textOf(*w, "voiceLength"), QStringLiteral("1:00"));
        QQuickItem *icon = w->item(QStringLiteral("voiceIcon"));
        w->click(icon);
        // Nothing is meant to change, so there is no condition to wait for; the pause gives a
        // wrongly started playback time to show itself.
        QTest::qWait(50);
        QCOMPARE(VoicePlayback::instance()->currentId(), QString());
        QCOMPARE(icon->property("state").toString(), QStringLiteral("mic"));
    }

    void remoteFileThatFailsOffersTheLink()
    {
        auto launcher = std::make_shared<RecordingLauncher>(false);
        device::setLauncher(launcher);
        // The spaces around the address are deliberate: the launcher must receive it trimmed, and
        // so must the clipboard.
        QVERIFY(show(bubble("type: 3; content: \" /uploads/f/a.pdf \"; fileSize: 10")));
        w->click(w->item(QStringLiteral("fileName")));
        QTRY_COMPARE(textOf(*w, "chatSnackText"), QStringLiteral("无法打开文件"));
        QCOMPARE(launcher->opened, QList<QUrl>{QUrl("https://im.example.com/uploads/f/a.pdf")});
        QCOMPARE(textOf(*w, "chatSnackAction"), QStringLiteral("复制链接"));
        // It stays until it is used.
        QTest::qWait(200);
        QVERIFY(w->item(QStringLiteral("chatSnackAction")));
        w->click(w->item(QStringLiteral("chatSnackAction")));
        QTRY_COMPARE(textOf(*w, "chatSnackText"), QStringLiteral("已复制链接"));
        QCOMPARE(
            QGuiApplication::clipboard()->text(), QStringLiteral("https://im.example.com/uploads/f/a.pdf"));
        // Takes the recorder out of the process-wide slot, so that later tests do not go through
        // it.
        device::setLauncher(nullptr);
    }

    // A path that a message names is not the user's file: it is never handed to the system, even
    // when a file of that name exists here.
    void receivedLocalPathIsNotOpened()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("evil.bat"));
        QFile f(path);
        // The file is really created, so the refusal below cannot be put down to a missing file.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // This launcher would report success, so the failure notice can only come from the
        // bubble's own check of the path.
        auto launcher = std::make_shared<RecordingLauncher>(true);
        device::setLauncher(launcher);
        QVERIFY(show(bubble("type: 3; content: \"" + path.toUtf8() + "\"")));
        w->click(w->item(QStringLiteral("fileName")));
        QTRY_COMPARE(textOf(*w, "chatSnackText"), QStringLiteral("文件无法打开"));
        QVERIFY(launcher->opened.isEmpty());
        // A local path gives no link worth copying, so the notice comes without the action that a
        // remote file gets.
        QVERIFY(!w->item(QStringLiteral("chatSnackAction")));

        // The same file picked by the user opens.
        LocalFileRegistry::remember(path);
        // Clears the text of the earlier refusal, so the second tap starts without an old notice.
        w->root()->findChild<QObject *>(QStringLiteral("snacks"))->setProperty("_text", QString());
        w->click(w->item(QStringLiteral("fileName")));
        QTRY_COMPARE(launcher->opened.size(), 1);
        QCOMPARE(launcher->opened.first().toLocalFile(), QFileInfo(path).absoluteFilePath());
        device::setLauncher(nullptr);
    }

    // A local path that a message or a profile names is drawn only when this client wrote the file or
    // the user picked it; any other path shows the placeholder, even though the file exists here.
    void localPictureNeedsTrust_data()
    {
        QTest::addColumn<QByteArray>("view");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("trusted");
        // The %1 is filled in by the test function, because the temporary folder does not exist
        // until then.
        const QByteArray bubbleView = bubble("type: 1; content: \"%1\"");
        const QByteArray avatarView = "UserAvatar { size: 40; initials: \"张\"; avatar: \"%1\" }";
        QTest::newRow("picture from a message") << bubbleView << "pictureImage" << "picturePlaceholder" << false;
        QTest::newRow("picture the user picked") << bubbleView << "pictureImage" << "picturePlaceholder" << true;
        QTest::newRow("avatar from a profile") << avatarView << "avatarPicture" << "avatarInitials" << false;
        QTest::newRow("avatar the user picked") << avatarView << "avatarPicture" << "avatarInitials" << true;
    }
    void localPictureNeedsTrust()
    {
        QFETCH(QByteArray, view);
        QFETCH(QString, picture);
        QFETCH(QString, placeholder);
        QFETCH(bool, trusted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        // A valid picture on disk means that a placeholder in the refused rows comes from the path
        // check and not from a failed load.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        if (trusted)
            LocalFileRegistry::remember(path);
        // The path is remembered before this point, so the view already finds it in the registry
        // while it loads.
        QVERIFY(show(QString::fromUtf8(view).arg(path).toUtf8()));
        if (trusted) {
            QTRY_COMPARE(w->item(picture, false)->property("status").toInt(), 1 /* Image.Ready */);
            QTRY_VERIFY(!w->item(placeholder));
        } else {
            QTRY_VERIFY(w->item(placeholder));
            // The placeholder may also be visible briefly while a picture loads. After the pause
            // it must still be there and the source still empty, which shows that no load was even
            // begun.
            QTest::qWait(50);
            QVERIFY(w->item(picture, false)->property("source").toUrl().isEmpty());
            QVERIFY(w->item(placeholder));
        }
    }

    void emptyFileContent()
    {
        auto launcher = std::make_shared<RecordingLauncher>(true);
        device::setLauncher(launcher);
        // Content of spaces alone counts as no address, while the given file name still leaves
        // something to tap.
        QVERIFY(show(bubble("type: 3; content: \"  \"; fileName: \"a.pdf\"")));
        w->click(w->item(QStringLiteral("fileName")));
        QTRY_COMPARE(textOf(*w, "chatSnackText"), QStringLiteral("文件无法打开"));
        QVERIFY(launcher->opened.isEmpty());
        device::setLauncher(nullptr);
    }

    void tapsReachTheHost()
    {
        // window.note() adds each word to the events list of the root item, so the list shows
        // which signals arrived and in what order.
        QVERIFY(show(bubble(
            "type: 5; content: \"红包\"; redPacketTappable: true; onRedPacketTapped: window.note(\"rp\"); "
            "onMenuRequested: window.note(\"menu\")")));
        QQuickItem *card = w->item(QStringLiteral("redPacketCard"));
        w->click(card);
        QTRY_COMPARE(w->root()->property("events").toStringList(), QStringList{"rp"});
        // The mouse event needs window coordinates, so the centre of the card is mapped to the
        // scene first.
        const QPoint p = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
        QTest::mouseClick(w->window(), Qt::RightButton, Qt::NoModifier, p);
        // The list still holds a single "rp": the right button asks for the menu without also
        // opening the packet.
        QTRY_COMPARE(w->root()->property("events").toStringList(), (QStringList{"rp", "menu"}));

        // Without the host's handler the quote is inert.
        QVERIFY(show(bubble("content: \"x\"; replyLabel: \"q\"; onReplyTapped: window.note(\"reply\")")));
        w->click(w->item(QStringLiteral("replyStrip")));
        QTest::qWait(50);
        // The view was loaded anew, so the list starts empty and the two events from the card are
        // gone.
        QVERIFY(w->root()->property("events").toStringList().isEmpty());
        QVERIFY(show(bubble("content: \"x\"; replyLabel: \"q\"; replyTappable: true; onReplyTapped: "
                            "window.note(\"reply\")")));
        w->click(w->item(QStringLiteral("replyStrip")));
        QTRY_COMPARE(w->root()->property("events").toStringList(), QStringList{"reply"});
    }

    void separatorAndTyping()
    {
        // Months in a JavaScript Date count from 0, so 0 is January; hour 8 and minute 5 are
        // padded to 08:05.
        QVERIFY(show("Column { DateSeparator { objectName: \"sep\"; time: new Date(2020, 0, 2, 8, 5) } "
                     "TypingIndicator { } }"));
        QCOMPARE(textOf(*w, "dateSeparatorText"), QStringLiteral("2020年1月2日 08:05"));
        QVERIFY(w->item(QStringLiteral("typingBox")));
    }
};

// Supplies main() with the application object and runs the private slots. The moc file is included
// below because the test class is declared in this source file and not in a header.
QTEST_MAIN(TstMessageBubble)
#include "tst_message_bubble.moc"
