// Every popup and sheet of the chats section, opened the way a user opens it, in a real window: each
// must show at the size of its content, inside the window, and do so again when opened a second time.
#include "mobile/widgets/im_provider_qml.h"
#include "support/conversation_fixture.h"
#include "support/qml_test_support.h"

#include <QTest>

// Runs the chat workspace in a real, active window against a fixture holding a signed-in user, two
// conversations and three seeded messages. Harness::open() builds that state, open(Way) makes the
// clicks for one table row, and the test then waits by object name for the popup that should
// result. Each row gets a new Harness but runs both rounds on it, so the second round meets
// whatever the first left behind. Geometry is compared in scene coordinates with the window's
// rectangle. File pickers have a test of their own, which searches the item tree instead.
TAVRO_IMPORT_QML_MODULES()

using namespace Qt::StringLiterals;

namespace {

// The objectNames are what findChild looks up later. The short toastDuration matters to the toast
// row, which waits for the toast to leave without any key.
const QByteArray kHarness = themedWindowQml(1100, 720, R"QML(
    property alias nav: nav
    DesktopNav { id: nav; objectName: "nav" }
    ChatWorkspace {
        anchors.fill: parent
        nav: nav
    }
    DialogHost { objectName: "dialogs"; toastDuration: 400 }
)QML");

// How a case opens its popup.
enum class Way {
    EmojiButton,
    MessageMenu,
    AttachMenu,
    AddMenu,
    RowMenu,
    ContactPicker,
    MessageSearch,
    SearchResults,
    Forward,
    Confirm,
    Toast,
};

struct Harness {
    ConversationFixture f;
    QmlWindow w;
    QString other; // a second conversation, so forwarding has a target
    // The last of the seeded messages; bubble() looks for the item named after this id.
    QString messageId;

    // Returns false at the first step that fails, so the caller's QVERIFY stops the test. The
    // order counts: data first, then sign-in, then the provider, which must be in place before the
    // QML that uses it loads.
    bool open()
    {
        const QString third = f.backend.addUser({.nickname = u"王五"_s, .username = u"wangwu"_s});
        f.backend.makeFriends(f.me, third);
        other = f.backend.createPrivateChat(f.me, third);
        messageId = f.seed(3).constLast();
        if (!f.signIn())
            return false;
        // Only a raw pointer is handed over; the fixture keeps ownership, which is why the
        // destructor clears it again.
        ImProviderQml::install(f.im.get());
        if (!w.load(kHarness, u"PopupHarness.qml"_s))
            return false;
        // Keys reach a window's popups only while the window is the active one.
        w.window()->requestActivate();
        if (!QTest::qWaitForWindowActive(w.window()))
            return false;
        // The call goes by name and its result is not checked; if it did not work, the wait for
        // the bubble below runs out after ten seconds.
        QMetaObject::invokeMethod(w.root()->findChild<QObject *>(u"nav"_s), "showChat", Q_ARG(QString, f.chat));
        return QTest::qWaitFor([this] { return bubble() != nullptr; }, 10000);
    }
    // The body runs before the members are destroyed, so the provider is cleared first, then the
    // window goes, and the fixture last, since members die in reverse order of declaration. Keep w
    // declared after f.
    ~Harness() { ImProviderQml::install(nullptr); }

    // Looked up afresh on each use, so no pointer to a replaced item is kept. Null until the
    // message's row and its inner box both exist.
    QQuickItem *bubble() const
    {
        QQuickItem *b = w.item(u"bubble_"_s + messageId);
        return b ? QmlWindow::find(b, u"bubbleBox"_s, true) : nullptr;
    }
    // Clicks the item's centre: one of 40 by 20 is hit at its own (20, 10), mapped to the scene. A
    // null item fails the test, but QVERIFY returns only from this helper and the caller goes on.
    void press(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton) const
    {
        QVERIFY(item);
        QTest::mouseClick(w.window(), button, Qt::NoModifier,
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    QObject *popup(const QString &name) const { return shownPopup(w.window(), name); }
    bool waitOpened(const QString &name) const { return waitPopupOpened(w.window(), name); }
    bool waitItem(const QString &name) const
    {
        return QTest::qWaitFor([&] { return w.item(name) != nullptr; });
    }
    // Opens a popup of the message menu and then picks `entry`.
    bool menuEntry(const QString &entry) const
    {
        press(bubble(), Qt::RightButton);
        // The entry is looked up only once the menu has opened. True means the entry was clicked,
        // not that its dialog is up; the test waits for that.
        if (!waitOpened(u"messageMenu"_s))
            return false;
        w.click(w.item(u"menu_"_s + entry));
        return true;
    }

    // Waits only for popups on the way to the wanted one; the caller waits for the last.
    void open(Way way)
    {
        switch (way) {
        case Way::EmojiButton:
            press(w.item(u"emojiButton"_s));
            break;
        case Way::MessageMenu:
            press(bubble(), Qt::RightButton);
            break;
        case Way::AttachMenu:
            press(w.item(u"attachButton"_s));
            break;
        case Way::AddMenu:
            press(w.item(u"addMenuButton"_s));
            break;
        case Way::RowMenu:
            // The row of the second conversation, not of the one being shown.
            press(w.item(u"chatRow_"_s + other), Qt::RightButton);
            break;
        case Way::ContactPicker:
            press(w.item(u"addMenuButton"_s));
            QVERIFY(waitOpened(u"addMenu"_s));
            w.click(w.item(u"addChat"_s));
            break;
        case Way::MessageSearch:
            press(w.item(u"messageSearchButton"_s));
            break;
        case Way::SearchResults:
            press(w.item(u"messageSearchButton"_s));
            QVERIFY(waitOpened(u"searchDialog"_s));
            QVERIFY(waitItem(u"searchQuery"_s));
            // The query is set as a property, not typed; only Return goes through the keyboard.
            w.item(u"searchQuery"_s)->setProperty("text", u"消息"_s);
            w.key(Qt::Key_Return);
            break;
        case Way::Forward:
            QVERIFY(menuEntry(u"forward"_s));
            break;
        case Way::Confirm:
            QVERIFY(menuEntry(u"delete"_s));
            break;
        case Way::Toast:
            QVERIFY(menuEntry(u"copy"_s));
            break;
        }
    }
};

} // namespace

// Lets the test table carry a Way column. The macro specialises a Qt template, so it stands
// outside the anonymous namespace.
Q_DECLARE_METATYPE(Way)

class TstPopupsOnScreen : public QObject {
    Q_OBJECT

private slots:
    // The second column names the popup that must end up open, not one passed on the way: "search
    // results" goes through searchDialog but expects resultDialog.
    void opensOnScreenEveryTime_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("popup");
        QTest::newRow("emoji panel") << Way::EmojiButton << u"emojiPopup"_s;
        QTest::newRow("message menu") << Way::MessageMenu << u"messageMenu"_s;
        QTest::newRow("attachment menu") << Way::AttachMenu << u"attachMenu"_s;
        QTest::newRow("add menu") << Way::AddMenu << u"addMenu"_s;
        QTest::newRow("row menu") << Way::RowMenu << u"chatMenu"_s;
        QTest::newRow("contact picker") << Way::ContactPicker << u"contactDialog"_s;
        QTest::newRow("message search") << Way::MessageSearch << u"searchDialog"_s;
        QTest::newRow("search results") << Way::SearchResults << u"resultDialog"_s;
        QTest::newRow("forward dialog") << Way::Forward << u"forwardDialog"_s;
        QTest::newRow("confirm dialog") << Way::Confirm << u"confirmDialog"_s;
        QTest::newRow("toast") << Way::Toast << u"toastPopup"_s;
    }
    void opensOnScreenEveryTime()
    {
        QFETCH(Way, way);
        QFETCH(QString, popup);
        Harness h;
        QVERIFY(h.open());
        const QRectF window(QPointF(0, 0), h.w.window()->size());

        for (int round = 1; round <= 2; ++round) {
            h.open(way);
            QVERIFY2(h.waitOpened(popup), qPrintable(u"round %1: not opened"_s.arg(round)));
            QObject *p = h.popup(popup);
            auto *content = p->property("contentItem").value<QQuickItem *>();
            QVERIFY(content);
            // The content's parent is the popup's own item, padding included, so the whole popup
            // is measured.
            QQuickItem *frame = content->parentItem();
            QVERIFY(frame && frame->isVisible());
            const QRectF shown = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
            const QString where = u"round %1: %2,%3 %4x%5"_s.arg(round)
                                      .arg(shown.x())
                                      .arg(shown.y())
                                      .arg(shown.width())
                                      .arg(shown.height());
            QVERIFY2(shown.width() >= 40 && shown.height() >= 30, qPrintable(where));
            // As large as what it holds (sheets stop at most of the window's height).
            QVERIFY2(content->width() >= content->implicitWidth() - 1, qPrintable(where));
            // With a window 720 high the cap is 612: content wanting 200 must get at least 199,
            // content wanting 900 at least 611.
            QVERIFY2(content->height() >= std::min(content->implicitHeight(), window.height() * 0.85) - 1,
                qPrintable(where));
            // One pixel of slack on each side, for rounding.
            QVERIFY2(window.adjusted(-1, -1, 1, 1).contains(shown), qPrintable(where));
            // Read once without a retry, so a popup still fading when waitOpened returns fails
            // here.
            QVERIFY2(qFuzzyCompare(p->property("opacity").toReal(), 1.0), qPrintable(where));

            if (way == Way::Toast) {
                QTRY_VERIFY(!h.popup(popup));
            } else {
                h.w.key(Qt::Key_Escape);
                QTRY_VERIFY2(!h.popup(popup), qPrintable(u"round %1: did not close"_s.arg(round)));
            }
            // Whatever the case opened on the way (the menu, the search dialog) is gone too.
            QTRY_VERIFY(!h.popup(u"messageMenu"_s) && !h.popup(u"addMenu"_s) && !h.popup(u"searchDialog"_s));
            // Closing the emoji panel must give the keyboard back to the message field.
            if (way == Way::EmojiButton)
                QTRY_VERIFY(h.w.item(u"composerField"_s)->hasActiveFocus());
        }
    }

    // The picture and file entries open the window's file picker (our own where the platform has no
    // dialog); cancelling it shows nothing.
    void pickersOpenAFileDialog_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("picture") << u"attach_image"_s;
        QTest::newRow("file") << u"attach_file"_s;
    }
    void pickersOpenAFileDialog()
    {
        QFETCH(QString, entry);
        Harness h;
        QVERIFY(h.open());
        const QRectF window(QPointF(0, 0), h.w.window()->size());
        // The picker is made by the window's host, not by the page; it is found by its title, and its
        // frame is the item that stands in the window's overlay.
        const QString title = entry == u"attach_image"_s ? u"选择图片"_s : u"选择文件"_s;
        // Null while no picker is shown, so it serves both to wait for opening and for closing.
        const auto frame = [&]() -> QQuickItem * {
            QList<QQuickItem *> items{h.w.window()->contentItem()};
            // Walks the tree breadth first while the list grows; an index survives the
            // reallocation that appending may cause, an iterator would not.
            for (qsizetype i = 0; i < items.size(); ++i)
                items += items.at(i)->childItems();
            for (QQuickItem *item : std::as_const(items)) {
                if (!item->isVisible() || item->property("text").toString() != title)
                    continue;
                // Climbs from the title to the item directly under the overlay. The same text
                // elsewhere in the page never meets an overlay and is passed over.
                for (QQuickItem *up = item; up && up->parentItem(); up = up->parentItem()) {
                    if (up->parentItem()->inherits("QQuickOverlay"))
                        return up;
                }
            }
            return nullptr;
        };
        for (int round = 1; round <= 2; ++round) {
            h.press(h.w.item(u"attachButton"_s));
            QVERIFY(h.waitOpened(u"attachMenu"_s));
            h.w.click(h.w.item(entry));
            QTRY_VERIFY2(frame(), qPrintable(u"round %1"_s.arg(round)));
            // Its enter transition has run.
            QTRY_COMPARE(frame()->opacity(), 1.0);
            QQuickItem *shownFrame = frame();
            const QRectF shown = shownFrame->mapRectToScene(QRectF(0, 0, shownFrame->width(), shownFrame->height()));
            QVERIFY(shown.width() >= 300 && shown.height() >= 300);
            QVERIFY(window.adjusted(-1, -1, 1, 1).contains(shown));
            h.w.key(Qt::Key_Escape);
            QTRY_VERIFY(!frame());
            // Leaves time for a toast raised just after closing to set its text before the check.
            QTest::qWait(50);
            QCOMPARE(h.w.root()->findChild<QObject *>(u"dialogs"_s)->property("toastText").toString(), QString());
        }
    }
};

QTEST_MAIN(TstPopupsOnScreen)
#include "tst_popups_on_screen.moc"
