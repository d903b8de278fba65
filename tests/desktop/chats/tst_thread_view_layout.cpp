// The thread view as its layout changes around the list, and the keys that move between its parts.
#include "support/provider_probe.h"
#include "mobile/core/io/device_services.h"
#include "mobile/core/io/launcher.h"
#include "mobile/widgets/im_provider_qml.h"
#include "support/conversation_fixture.h"
#include "support/qml_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::StringLiterals;

namespace {

// The id and the size are pasted into the QML text as they stand, so chatId must hold no quote or
// backslash. A size of 900 x 700 becomes "width: 900" and "height: 700" in the window.
QByteArray harness(const QString &chatId, QSize size)
{
    return QByteArray(R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    width: )QML") + QByteArray::number(size.width()) + "\n    height: " + QByteArray::number(size.height())
        + R"QML(
    visible: true
    ThreadView {
        objectName: "thread"
        anchors.fill: parent
        chatId: ")QML"
        + chatId.toUtf8() + R"QML("
    }
    DialogHost { objectName: "dialogs" }
}
)QML";
}

// One conversation with its window. open() has to succeed before the accessors are used, since
// they look items up in the loaded window. The order of the members matters: the destructor first
// clears the installed provider, then w is destroyed before f, so the window is gone before the
// fixture it was built on.
struct Thread {
    ConversationFixture f;
    QmlWindow w;
    QStringList ids;
    QSize size{900, 700};

    // Stops at the first step that fails and returns false. A test that posts its own messages
    // does so before the call and passes 0, so that nothing is added to them.
    bool open(int messages, int unread = 0)
    {
        ids = f.seed(messages);
        if (!f.signIn())
            return false;
        // The count is written to the signed-in session before the view is built, so the view
        // finds it on entry. The default of 0 also overwrites whatever count messages posted
        // earlier have left on the chat.
        for (Chat &c : sessionOf(f.im).chats.list) {
            if (c.id == f.chat)
                c = c.copyWith({.unreadCount = unread});
        }
        ImProviderQml::install(f.im.get());
        if (!w.load(harness(f.chat, size), u"ThreadLayoutHarness.qml"_s))
            return false;
        // The total is read from the backend and not taken from the messages argument: after 40
        // posts of its own a test calls open(0), and the wait is still for 40 rows.
        const qsizetype total = f.backend.conversation(f.chat)->messages.size();
        return QTest::qWaitFor([&] { return list()->property("count").toInt() == total; }) && settled();
    }
    ~Thread() { ImProviderQml::install(nullptr); }

    QObject *vm() const { return w.item(u"thread"_s)->property("viewModel").value<QObject *>(); }
    QQuickItem *list() const { return w.item(u"messageList"_s, false); }
    // Compares the bottom of the content, originY + contentHeight, with the bottom of the
    // viewport, contentY + height. With originY -200, contentHeight 3000, height 600 and contentY
    // 2150 there are 50 px left. originY has to be counted because a ListView may move its origin
    // away from 0 as it learns the real heights of its rows.
    qreal distanceToEnd() const
    {
        QQuickItem *l = list();
        // A list shorter than the view is at its end.
        return std::max(0.0,
            l->property("originY").toReal() + l->property("contentHeight").toReal() - l->height()
                - l->property("contentY").toReal());
    }
    // The list has come to rest at its end.
    bool settled() const
    {
        // All three conditions must hold in the same poll. The position alone could match for a
        // moment while the list is still moving or the view model is still correcting the scroll.
        return QTest::qWaitFor([&] {
            return std::abs(distanceToEnd()) < 1 && !list()->property("moving").toBool()
                && !vm()->property("adjustingScroll").toBool();
        });
    }
    // Calls the thread's openMenu directly, then clicks the entry like a user. It returns true
    // only once the entry is gone again, so the caller's next step does not run with the menu
    // still open.
    bool menu(const QString &messageId, const QString &entry) const
    {
        QMetaObject::invokeMethod(w.item(u"thread"_s), "openMenu", Q_ARG(QVariant, messageId));
        if (!QTest::qWaitFor([&] { return w.item(u"menu_"_s + entry) != nullptr; }))
            return false;
        QTest::qWait(250); // the sheet slides in
        w.click(w.item(u"menu_"_s + entry));
        return QTest::qWaitFor([&] { return w.item(u"menu_"_s + entry) == nullptr; });
    }
};

// The ways in which the list loses height in staysAtTheEndWhenTheListShrinks, one data row for
// each.
enum class Change { QuoteBar, SearchBar, ShorterWindow, LongerComposer };

// Records what would be handed to other applications and answers as told.
struct RecordingLauncher : Launcher {
    // What open() reports back; false plays a system on which nothing takes the file.
    bool answer = false;
    QList<QUrl> opened;
    // Agreeing to every address leaves the outcome of a launch to answer alone.
    bool canOpen(const QUrl &) override { return true; }
    bool open(const QUrl &url) override
    {
        // Recorded before the answer is given, so a refused launch counts too: the "nothing takes
        // it" row expects 1.
        opened << url;
        return answer;
    }
};

} // namespace

// Lets the enum be a test data column. The macro specialises a template of Qt's, so it stands at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TstThreadViewLayout : public QObject {
    Q_OBJECT

private slots:
    void staysAtTheEndWhenTheListShrinks_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("quote bar opens") << Change::QuoteBar;
        QTest::newRow("search bar opens") << Change::SearchBar;
        QTest::newRow("window made shorter") << Change::ShorterWindow;
        QTest::newRow("composer grows a line") << Change::LongerComposer;
    }
    void staysAtTheEndWhenTheListShrinks()
    {
        QFETCH(Change, change);
        Thread t;
        QVERIFY(t.open(40));
        // Measured while the list rests at its end, as the height that each change has to
        // undercut.
        const qreal before = t.list()->height();
        switch (change) {
        case Change::QuoteBar:
            QMetaObject::invokeMethod(t.vm(), "quote", Q_ARG(QString, t.ids.constLast()));
            break;
        case Change::SearchBar:
            t.w.click(t.w.item(u"searchButton"_s));
            break;
        case Change::ShorterWindow:
            t.w.window()->resize(900, 560);
            break;
        case Change::LongerComposer:
            // Two line breaks make three lines, which forces the field to grow.
            t.w.item(u"composerField"_s)->setProperty("text", u"一\n二\n三"_s);
            break;
        }
        // The shrinking has to be seen first. Without this wait settled() could succeed on the old
        // layout, before the change has reached the list.
        QTRY_VERIFY(t.list()->height() < before);
        QVERIFY2(t.settled(), qPrintable(u"%1 px from the end"_s.arg(t.distanceToEnd())));
        // The view model's own idea of the end must agree with the measured geometry, and so must
        // the button that depends on being away from it.
        QVERIFY(t.vm()->property("atEnd").toBool());
        QVERIFY(!t.w.item(u"downButton"_s));
    }

    // The down button takes the list to its very end and only then goes: the rows there are built by
    // the jump and are taller than the short ones the list measured above.
    void downButtonReachesTheVeryEnd()
    {
        Thread t;
        // 25 short messages are followed by 15 long ones of uneven length: i = 25 repeats the
        // phrase 12 times, i = 29 16 times, and i = 30 is back at 12.
        for (int i = 0; i < 40; ++i) {
            t.f.backend.postMessageAs(t.f.peer, t.f.chat,
                i < 25 ? u"短 %1"_s.arg(i) : QString(u"很长的一条消息，"_s).repeated(12 + i % 5));
        }
        // When there is no list to ask, the failure text shows -1 for both numbers.
        QVERIFY2(t.open(0), qPrintable(u"%1 rows, %2 px from the end"_s.arg(t.list() ? t.list()->property("count").toInt() : -1).arg(t.list() ? t.distanceToEnd() : -1)));
        const QString last = t.f.backend.conversation(t.f.chat)->messages.constLast().id;
        QQuickItem *l = t.list();
        QMetaObject::invokeMethod(l, "positionViewAtBeginning");
        QTRY_VERIFY(t.w.item(u"downButton"_s));
        QTest::qWait(300);
        t.w.click(t.w.item(u"downButton"_s));
        QTRY_VERIFY(!t.w.item(u"downButton"_s));
        QVERIFY2(t.settled(), qPrintable(u"%1 px from the end"_s.arg(t.distanceToEnd())));
        QQuickItem *row = t.w.item(u"messageRow_"_s + last);
        QVERIFY(row);
        // Takes the last row's own bottom edge in the list's coordinates. This does not lean on
        // contentHeight, which a ListView partly estimates from the rows it has built. The half
        // pixel below allows for rounding.
        const qreal bottom = row->mapToItem(l, QPointF(0, row->height())).y();
        QVERIFY2(bottom <= l->height() + 0.5, qPrintable(u"the last row ends at %1 of %2"_s.arg(bottom).arg(l->height())));
        // Looks a second time after a pause, so that a late change of layout that moves the list
        // off its end, or brings the button back, is caught.
        QTest::qWait(300);
        QVERIFY(!t.w.item(u"downButton"_s));
        QVERIFY(t.distanceToEnd() < 1);
    }

    // The scroll bar stands beside one's own bubbles, not over their right edge.
    void scrollBarLeavesOwnBubblesClear()
    {
        Thread t;
        for (int i = 0; i < 30; ++i)
            t.f.backend.postMessageAs(t.f.me, t.f.chat, QString(u"我写的第 %1 条，"_s).arg(i).repeated(4));
        QVERIFY(t.open(0));
        QQuickItem *bar = t.w.item(u"messageScrollBar"_s, false);
        QVERIFY(bar && bar->width() > 0);
        // The bar and the bubble have different parents, so both are mapped to the scene before
        // their edges are compared.
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        const QString last = t.f.backend.conversation(t.f.chat)->messages.constLast().id;
        QQuickItem *box = QmlWindow::find(t.w.item(u"bubble_"_s + last), u"bubbleBox"_s, true);
        QVERIFY(box);
        const QRectF boxRect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        QVERIFY2(boxRect.right() <= barRect.left() + 0.5,
            qPrintable(u"bubble ends at %1, the bar begins at %2"_s.arg(boxRect.right()).arg(barRect.left())));
    }

    // Unread messages that fit on screen keep their hint until it is tapped: resting on them at the
    // end does not end it, the jump does.
    void entryHintStaysUntilItsJump()
    {
        Thread t;
        QVERIFY(t.open(4, 2));
        // Gives the view time to rest on the unread messages at the end. Checked at once, the hint
        // might merely not have been taken down yet.
        QTest::qWait(400);
        QQuickItem *hint = t.w.item(u"newMessageHint"_s);
        QVERIFY(hint);
        QVERIFY(!t.vm()->property("entryUnreadConsumed").toBool());
        QVERIFY(t.vm()->property("hintUp").toBool());
        QCOMPARE(t.vm()->property("hintCount").toInt(), 2);
        t.w.click(hint);
        QTRY_VERIFY(!t.w.item(u"newMessageHint"_s));
        QVERIFY(t.vm()->property("entryUnreadConsumed").toBool());
    }
    // A file that came in is handed to the system by its address; when nothing takes it, the thread
    // says so and offers the link. A local path that came in a message is never opened.
    void receivedFileTap_data()
    {
        // An empty snack means that no snack bar may appear; launches is the number of addresses
        // the launcher must have been given.
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("systemOpens");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("launches");
        QTest::newRow("opened by the system") << u"/uploads/plan.pdf"_s << true << QString() << 1;
        QTest::newRow("nothing takes it") << u"/uploads/plan.pdf"_s << false << u"无法打开文件"_s << 1;
        // The launcher would accept here, so the 0 launches can only come from the path being
        // turned down before it gets that far.
        QTest::newRow("local path from a message") << u"/etc/passwd"_s << true << u"文件无法打开"_s << 0;
    }
    void receivedFileTap()
    {
        QFETCH(QString, content);
        QFETCH(bool, systemOpens);
        QFETCH(QString, snack);
        QFETCH(int, launches);
        // The test keeps its own pointer after handing the launcher over, to read from it what was
        // opened.
        auto launcher = std::make_shared<RecordingLauncher>();
        launcher->answer = systemOpens;
        device::setLauncher(launcher);
        Thread t;
        const QString id = t.f.backend.postMessageAs(
            t.f.peer, t.f.chat, content, {.type = 4, .fileName = u"plan.pdf"_s, .fileSize = 2048});
        QVERIFY(t.open(0));
        QTRY_VERIFY(t.w.item(u"bubble_"_s + id));
        t.w.click(QmlWindow::find(t.w.item(u"bubble_"_s + id), u"bubbleBox"_s, true));
        QTRY_COMPARE(launcher->opened.size(), launches);
        if (snack.isEmpty()) {
            // Nothing signals that a snack bar will not come, so the test pauses briefly before it
            // checks for its absence.
            QTest::qWait(50);
            QVERIFY(!t.w.item(u"chatSnackBar"_s));
        } else {
            QTRY_VERIFY(t.w.item(u"chatSnackBar"_s));
            QCOMPARE(t.w.item(u"chatSnackText"_s)->property("text").toString(), snack);
        }
        // Tapping the action replaces the text of the snack bar. The clipboard is matched by its
        // ending, so the test does not depend on what the link puts in front of the path.
        if (!systemOpens) {
            t.w.click(t.w.item(u"chatSnackAction"_s));
            QTRY_COMPARE(t.w.item(u"chatSnackText"_s)->property("text").toString(), u"已复制链接"_s);
            QVERIFY(QGuiApplication::clipboard()->text().endsWith(u"/uploads/plan.pdf"_s));
        }
        // The launcher is set for the whole process, so it is taken out again before the next row
        // or test runs.
        device::setLauncher(nullptr);
    }

    void quoteGivesTheComposerTheKeys()
    {
        Thread t;
        QVERIFY(t.open(3));
        // Focus starts on the list, so the composer can only have it at the end because quoting
        // moved it there.
        t.list()->forceActiveFocus();
        QVERIFY(t.menu(t.ids.constLast(), u"quote"_s));
        QTRY_VERIFY(t.w.item(u"quoteBar"_s));
        QTRY_VERIFY(t.w.item(u"composerField"_s)->hasActiveFocus());
    }

    void escapeClosesTheSearch_data()
    {
        QTest::addColumn<QString>("focused");
        // An empty name leaves the focus wherever opening the search has put it.
        QTest::newRow("as it opened") << QString();
        QTest::newRow("from the search field") << u"threadSearchField"_s;
        QTest::newRow("from the composer") << u"composerField"_s;
    }
    void escapeClosesTheSearch()
    {
        QFETCH(QString, focused);
        Thread t;
        QVERIFY(t.open(3));
        t.w.click(t.w.item(u"searchButton"_s));
        QQuickItem *field = t.w.item(u"threadSearchField"_s);
        QVERIFY(field);
        field->setProperty("text", u"消息 2"_s);
        // Only one of the three seeded messages matches, so the count falls from 3 to 1. This
        // proves that the filter is on before Escape is pressed.
        QTRY_COMPARE(t.list()->property("count").toInt(), 1);
        if (!focused.isEmpty())
            t.w.item(focused)->forceActiveFocus();
        t.w.key(Qt::Key_Escape);
        QTRY_VERIFY(!t.w.item(u"threadSearchField"_s));
        // Closing has to drop the filter as well as the field, or the list would stay at one row.
        QTRY_COMPARE(t.list()->property("count").toInt(), 3);
        QVERIFY(t.w.item(u"composerField"_s)->hasActiveFocus());
    }

    // The narrowest the pane gets: the window at its minimum of 960 x 640, less the rail and the
    // conversation list. A long name gives way to the header's buttons, and a long text wraps inside
    // the list instead of running past its edge.
    void narrowestPaneKeepsItsPartsApart()
    {
        Thread t;
        // 960 - 77 - 341 leaves 542 px. The size must be set before open(), which writes it into
        // the harness.
        t.size = QSize(960 - 77 - 341, 640);
        const QString longName = u"一个名字很长很长很长很长很长很长很长很长很长很长的朋友"_s;
        const QString friendId = t.f.backend.addUser({.nickname = longName, .username = u"longname"_s});
        t.f.backend.makeFriends(t.f.me, friendId);
        // The fixture's chat is replaced, so the open(0) below loads the conversation with the
        // long-named friend and not the default one.
        t.f.chat = t.f.backend.createPrivateChat(t.f.me, friendId);
        t.f.seed(3, friendId);
        // Eight characters repeated 30 times make 240, far more than one line of a 542 px pane can
        // show.
        const QString longText = QString(u"很长的一条消息，"_s).repeated(30);
        const QString textId = t.f.backend.postMessageAs(friendId, t.f.chat, longText);
        QVERIFY(t.open(0));
        QTRY_VERIFY(t.w.item(u"bubble_"_s + textId));

        const auto sceneRect = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QQuickItem *title = t.w.item(u"threadTitle"_s);
        QCOMPARE(title->property("text").toString(), longName);
        // The text property still holds the full name; truncated shows that it is cut only in the
        // drawing.
        QVERIFY(title->property("truncated").toBool());
        for (const QString &button : {u"voiceCallButton"_s, u"videoCallButton"_s, u"searchButton"_s, u"infoButton"_s}) {
            QQuickItem *b = t.w.item(button);
            // A button that the header does not show is skipped; those that are found must lie
            // between the title and the right edge of the window.
            if (!b)
                continue;
            QVERIFY2(sceneRect(title).right() <= sceneRect(b).left() + 0.5, qPrintable(button));
            QVERIFY2(sceneRect(b).right() <= t.size.width() + 0.5, qPrintable(button));
        }
        const QRectF list = sceneRect(t.list());
        const QRectF bubble = sceneRect(QmlWindow::find(t.w.item(u"bubble_"_s + textId), u"bubbleBox"_s, true));
        QVERIFY2(bubble.left() >= list.left() && bubble.right() <= list.right(),
            qPrintable(u"%1..%2 in %3..%4"_s.arg(bubble.left()).arg(bubble.right()).arg(list.left()).arg(list.right())));
        // Staying inside the list is not enough, as a text cut to one line would do that too. The
        // height shows that it has wrapped.
        QVERIFY(bubble.height() > 60);
        QQuickItem *send = t.w.item(u"sendButton"_s);
        QVERIFY(send && sceneRect(send).right() <= t.size.width() + 0.5);
    }
};

QTEST_MAIN(TstThreadViewLayout)
#include "tst_thread_view_layout.moc"
