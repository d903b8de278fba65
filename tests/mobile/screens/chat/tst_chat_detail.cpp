/*
 * Drives the conversation page, its title, composer and selection models against a fake server,
 * and compares what the user sees with what the server holds afterwards. ConversationFixture
 * supplies the backend, the server and the signed-in client; Page adds a real window on top, while
 * the tests of pure rules build the models straight on the fixture. The client is installed as a
 * global provider for QML, so it has to be signed in before a window loads and uninstalled before
 * the fixture goes. Answers arrive asynchronously, hence the QTRY checks wherever a result depends
 * on the server or on an animation.
 */
#include "mobile/screens/chat/chat_detail_model.h"
#include "mobile/screens/chat/conversation_view_model.h"
#include "mobile/screens/chat/message_selection.h"
#include "mobile/widgets/file_picker.h"
#include "mobile/widgets/im_provider_qml.h"
#include "support/conversation_fixture.h"
#include "mobile/core/constants/emoji_data.h"
#include "support/qml_test_support.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::StringLiterals;

namespace {
// A phone-sized window with one navigator; `open` pushes a page of the module by file. The desktop
// panel is a navigator of the same kind.
const QByteArray kHarness = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

ApplicationWindow {
    width: 460
    height: 760
    visible: true
    Material.theme: AppTheme.current.materialTheme
    property alias nav: nav
    function open(file, properties) {
        return nav.pushPage("qrc:/qt/qml/Tavro/Mobile/screens/" + file, properties, null, true)
    }
    function back() { nav.back() }
    Navigator {
        id: nav
        objectName: "nav"
        anchors.fill: parent
        initialItem: Item { objectName: "beneath" }
    }
}
)QML";

// The desktop's chats section with one open conversation and a panel over it, as the shell keeps
// them: the shell's model tells the provider what is on screen.
QByteArray shellHarness(const QString &chatId)
{
    // One arg call replaces both places of %1, so the shell and the thread view get the same
    // conversation. The id lands inside a QML string literal and must hold no quote or backslash.
    // DialogHost is last, so its panel lies over the thread.
    return QStringLiteral(R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    width: 1000
    height: 760
    visible: true
    DesktopNav { id: deskNav }
    HomeShellModel { id: shellModel; provider: ImProvider; nav: deskNav }
    function openPanel(url, properties) { return Dialogs.openMobilePage(url, properties, null) }
    Component.onCompleted: {
        shellModel.start()
        deskNav.showChat("%1")
    }
    ThreadView {
        objectName: "thread"
        anchors.fill: parent
        chatId: "%1"
    }
    DialogHost { objectName: "dialogs" }
}
)QML")
        .arg(chatId)
        .toUtf8();
}

// Relative to the screens folder: the harness's open function adds the prefix, and a test that
// goes through openPanel has to add it itself.
const QString kScreen = u"chat/ChatDetailScreen.qml"_s;

QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The parts of message bubbles under `from` that its message list shows, in scene coordinates.
QList<QRectF> bubbleRects(QQuickItem *from, QRectF shown = {})
{
    // `shown` starts empty and is set on reaching a message list, so a bubble outside such a list
    // never counts. Parts beyond the list's edges are cut off: with a list from y 0 to 600, a
    // bubble from -30 to 50 is reported as 0 to 50.
    QList<QRectF> out;
    if (!from || !from->isVisible())
        return out;
    // Set before the children are visited, since they receive it as their clip.
    if (from->objectName() == u"messageList"_s)
        shown = sceneRect(from);
    if (from->objectName() == u"bubbleBox"_s && !(sceneRect(from) & shown).isEmpty())
        out.append(sceneRect(from) & shown);
    for (QQuickItem *child : from->childItems())
        out += bubbleRects(child, shown);
    return out;
}

// The desktop's way to the page: the profile card of `userId` in the window's panel, then "发消息".
bool openThroughTheCard(QmlWindow &w, const QString &chatId, const QString &userId)
{
    // Gives false at the first step that does not work, so the caller needs a single QVERIFY. The
    // client must already be installed as the provider, because the shell and the card read it
    // while loading.
    if (!w.load(shellHarness(chatId), u"ShellHarness.qml"_s))
        return false;
    if (!w.call("openPanel", {u"qrc:/qt/qml/Tavro/Mobile/screens/profile/UserProfileCardScreen.qml"_s,
                                  QVariantMap{{u"userId"_s, userId}}}).value<QObject *>())
        return false;
    if (!QTest::qWaitFor([&] { return w.item(u"cardAction_chat"_s) != nullptr; }))
        return false;
    // The button exists before the panel has come to rest; a click at its position during the
    // movement could miss it.
    QTest::qWait(200);
    w.click(w.item(u"cardAction_chat"_s));
    return QTest::qWaitFor([&] { return w.item(u"chatDetailScreen"_s) != nullptr; }) && w.settle();
}

// Hands out one fixed path, as if the user had chosen it in the dialog; none for a cancel.
class FixedPicker : public FilePicker {
public:
    explicit FixedPicker(std::optional<QString> path)
        : _path(std::move(path))
    {
    }
    // Ignores the source asked for and finishes without waiting. It returns a copy, so the same
    // picker gives the same answer each time.
    QCoro::Task<std::optional<QString>> pick(Source) override { co_return std::optional<QString>(_path); }

private:
    std::optional<QString> _path;
};

// One window with one signed-in client. The window is declared after the fixture and so is
// destroyed before it, which keeps the client alive for as long as QML items use it.
struct Page {
    ConversationFixture f;
    QmlWindow w;
    // Belongs to the navigator, not to this struct. It is null until open has succeeded, and the
    // accessors below read through it unchecked.
    QObject *page = nullptr;

    // Runs before the members are destroyed, so the global provider never points to a client that
    // is gone.
    ~Page() { ImProviderQml::install(nullptr); }

    // May be called more than once: a test that has to wait for a group profile signs in first,
    // and open then finds the client present and only installs it again.
    bool signIn()
    {
        if (!f.im && !f.signIn())
            return false;
        ImProviderQml::install(f.im.get());
        return true;
    }
    bool open(const QString &chatId)
    {
        if (!signIn())
            return false;
        // Keeps a window that is already loaded, so that several pages can be opened in it or a
        // test can prepare it first.
        if (!w.root() && !w.load(kHarness, u"ChatDetailHarness.qml"_s))
            return false;
        // A page that could not be created comes back as null and makes open return false.
        page = w.call("open", {kScreen, QVariantMap{{u"chatId"_s, chatId}}}).value<QObject *>();
        return page && w.settle();
    }
    QObject *vm() const { return page->property("viewModel").value<QObject *>(); }
    QObject *detail() const { return page->property("detail").value<QObject *>(); }
    QQuickItem *list() const { return page->property("list").value<QQuickItem *>(); }
    // Rows of the model, including those for which the list has built no item. This is why a count
    // of 50 can be awaited in a window that shows only a few.
    int rows() const { return list()->property("count").toInt(); }
    // Empty both when no message is up and when the page has no snack bar host, so comparing with
    // an empty string means that nothing was reported.
    QString snack() const
    {
        QQuickItem *host = w.item(u"pageSnackBars"_s);
        return host ? host->property("currentText").toString() : QString();
    }
    // A missing item gives a text that names it, so a failed comparison tells an absent item from
    // a wrong text.
    QString shown(const QString &objectName) const
    {
        QQuickItem *item = w.item(objectName);
        return item ? item->property("text").toString() : u"<%1 not shown>"_s.arg(objectName);
    }
    QString rowIdAt(qreal y) const
    {
        QQuickItem *l = list();
        int row = -1;
        QMetaObject::invokeMethod(l, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 20),
            Q_ARG(qreal, l->property("contentY").toReal() + y));
        QString id;
        QObject *model = vm()->property("messages").value<QObject *>();
        QMetaObject::invokeMethod(model, "idAt", Q_RETURN_ARG(QString, id), Q_ARG(int, row));
        return id;
    }
    // Where a row's top stands within the list, as a share of the list's height.
    qreal rowShare(const QString &messageId) const
    {
        // The result is -1 for a row that is not built or not visible, and also negative for one
        // that begins above the list's top. A row 180 below the top of a list 600 high gives 0.3.
        QQuickItem *row = w.item(u"messageRow_"_s + messageId);
        if (!row)
            return -1;
        return row->mapToItem(list(), QPointF(0, 0)).y() / list()->height();
    }
    // originY is part of the sum because a ListView moves its origin when rows are added above.
    // With originY -200, contentHeight 1000, height 600 and contentY 200 the result is 0: the list
    // is at its end.
    qreal distanceToEnd() const
    {
        QQuickItem *l = list();
        return l->property("originY").toReal() + l->property("contentHeight").toReal() - l->height()
            - l->property("contentY").toReal();
    }
    void wheel(int dy) const
    {
        QQuickItem *l = list();
        const QPointF at = l->mapToScene(QPointF(l->width() / 2, l->height() / 2));
        QWheelEvent event(at, w.window()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w.window(), &event);
        QTest::qWait(5);
    }
    // Opens a message's menu (a right click stands for the long press) and picks an entry.
    bool menu(const QString &messageId, const QString &entry) const
    {
        // Each bubble has a box of the same name, so the bubble is found by its message id first
        // and the box is searched only inside it.
        QQuickItem *bubble = w.item(u"bubble_"_s + messageId);
        QQuickItem *box = bubble ? QmlWindow::find(bubble, u"bubbleBox"_s, true) : nullptr;
        if (!box)
            return false;
        QTest::mouseClick(w.window(), Qt::RightButton, Qt::NoModifier,
            box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint());
        // The entry appears when the menu starts to open; the wait after it lets the opening
        // finish before its position is used.
        if (!QTest::qWaitFor([&] { return w.item(u"menu_"_s + entry) != nullptr; }))
            return false;
        QTest::qWait(250);
        w.click(w.item(u"menu_"_s + entry));
        // Waits until the menu has gone, so that the next click of the test reaches the page and
        // not a popup that is still closing.
        return QTest::qWaitFor([&] { return w.item(u"menu_"_s + entry) == nullptr; });
    }
    // Text arrives as an input method commits it.
    void commit(const QString &text) const
    {
        // Goes to whatever has the focus in the window, so the field must be focused before the
        // call.
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(w.window()->focusObject(), &event);
    }
    void tapQuoteOf(const QString &messageId) const
    {
        // A QVERIFY here returns only from this helper: the test is marked as failed, but its next
        // line still runs.
        QQuickItem *bubble = w.item(u"bubble_"_s + messageId);
        QVERIFY(bubble);
        QQuickItem *strip = QmlWindow::find(bubble, u"replyStrip"_s, true);
        QVERIFY(strip);
        w.click(strip);
    }
};
} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which runs once
// per row with a fixture of its own, so no row sees messages or settings of another.
class TstChatDetail : public QObject {
    Q_OBJECT

private slots:
    // Shortened for the whole run, so that tests can wait for the tint to go within the time QTRY
    // allows. It still has to last long enough for a check to see the tint.
    void initTestCase() { ChatDetailModel::highlightDuration = std::chrono::milliseconds(400); }

    // ---- the title line ----

    void title_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("grey");
        QTest::newRow("private: the peer's name") << "private" << u"李华"_s << false;
        QTest::newRow("private, typing: the label") << "typing" << u"正在输入..."_s << true;
        // The three are the signed-in user, the peer and the third user, all counted in the
        // profile. Without a profile the two ids of the old group give 2 + 1 = 3, and no ids at
        // all give 0 + 1 = 1.
        QTest::newRow("group with a profile: its members") << "group" << u"小组(3)"_s << false;
        QTest::newRow("group without profile or ids: only oneself") << "bare group" << u"空群(1)"_s << false;
        QTest::newRow("group without profile: ids plus oneself") << "group ids" << u"旧群(3)"_s << false;
    }
    void title()
    {
        QFETCH(QString, shape);
        ConversationFixture f;
        const QString third = f.backend.addUser({.nickname = u"王五"_s, .username = u"wangwu"_s});
        const QString group = f.backend.createGroup(f.me, u"小组"_s, {f.peer, third});
        QVERIFY(f.signIn());
        QString chatId = f.chat;
        if (shape == "group") {
            chatId = group;
            // The profile arrives after sign-in. Read too early, the title would be formed by the
            // rule for groups without one.
            QTRY_VERIFY(f.im->groupProfileFor(group));
        } else if (shape.startsWith("bare") || shape == "group ids") {
            Chat chat;
            chat.id = shape == "group ids" ? u"g-ids"_s : u"g-bare"_s;
            chat.title = shape == "group ids" ? u"旧群"_s : u"空群"_s;
            chat.type = ChatType::group;
            if (shape == "group ids")
                chat.memberIds = {f.peer, third};
            // Added to the client's session only. The server knows no such group, so no profile
            // can arrive and replace the count taken from the ids.
            sessionOf(f.im).chats.list.append(chat);
            chatId = chat.id;
        } else if (shape == "typing") {
            for (Chat &c : sessionOf(f.im).chats.list) {
                if (c.id == f.chat)
                    c.isTyping = true;
            }
        }
        // The view model is not started: the title comes from the session alone and can be
        // compared at once, without waiting for messages.
        ConversationViewModel vm(f.im.get(), chatId);
        ChatDetailModel detail;
        detail.setProvider(f.im.get());
        detail.setConversation(&vm);
        QTEST(detail.title(), "title");
        QTEST(detail.titleTyping(), "grey");
    }

    void groupNotice_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        // The notice is trimmed both for deciding whether there is a strip and for its text, so a
        // description of blanks counts as no notice.
        QTest::newRow("trimmed") << u"  周五下午三点开会 \n"_s << u"周五下午三点开会"_s;
        QTest::newRow("blank: no strip") << u"   "_s << QString();
        QTest::newRow("empty: no strip") << QString() << QString();
    }
    void groupNotice()
    {
        QFETCH(QString, description);
        Page p;
        const QString group = p.f.backend.createGroup(p.f.me, u"小组"_s, {p.f.peer});
        p.f.backend.setGroupInfo(group, description);
        QVERIFY(p.signIn());
        // The profile has to be there before the page opens, because the notice is compared
        // directly afterwards, without a retry.
        QTRY_VERIFY(p.f.im->groupProfileFor(group));
        QVERIFY(p.open(group));
        QFETCH(QString, shown);
        QCOMPARE(p.detail()->property("groupNotice").toString(), shown);
        // Checks both directions: a notice brings the strip, and no notice leaves none.
        QCOMPARE(p.w.item(u"groupNoticeBar"_s) != nullptr, !shown.isEmpty());
        if (shown.isEmpty())
            return;
        QVERIFY(p.w.settle());
        QTest::qWait(100);
        p.w.click(p.w.item(u"groupNoticeBar"_s));
        // A popup is not among the visual children of the page while closed, so it is looked up in
        // the object tree instead of by item.
        QObject *dialog = p.page->findChild<QObject *>(u"groupNoticeDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->findChild<QObject *>(u"groupNoticeFull"_s)->property("text").toString(), shown);
    }

    void privateConversationHasNoNoticeStrip()
    {
        Page p;
        QVERIFY(p.open(p.f.chat));
        QVERIFY(p.w.item(u"chatTitle"_s));
        QCOMPARE(p.shown(u"chatTitle"_s), u"李华"_s);
        QVERIFY(!p.w.item(u"groupNoticeBar"_s));
    }

    void missingConversationShowsOnlyItsText()
    {
        Page p;
        // Opening an unknown id still succeeds; the page itself is pushed and reports the missing
        // conversation in place of its content.
        QVERIFY(p.open(u"nope"_s));
        QCOMPARE(p.shown(u"chatMissing"_s), u"会话不存在"_s);
        QVERIFY(!p.w.item(u"chatDetailBar"_s));
    }

    // ---- the search rule ----

    void searchRule_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("found");
        // The query typed is " abc " in every row. That it finds xxABCxx shows that neither case
        // nor the blanks around the query count. For a file only the name is searched, and the
        // content of pictures and voice messages, an address, must never match.
        QTest::newRow("text, any case") << 1 << u"xxABCxx"_s << QString() << true;
        QTest::newRow("text without it") << 1 << u"other"_s << QString() << false;
        QTest::newRow("sticker content") << 5 << u"aBc"_s << QString() << true;
        QTest::newRow("file by its name") << 4 << u"/files/1"_s << u"报告-ABC.pdf"_s << true;
        QTest::newRow("file address does not count") << 4 << u"/files/abc"_s << u"x.pdf"_s << false;
        QTest::newRow("picture never") << 2 << u"/img/abc.png"_s << QString() << false;
        QTest::newRow("voice never") << 3 << u"/voice/abc.m4a"_s << QString() << false;
    }
    void searchRule()
    {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, fileName);
        Page p;
        // The only message of the conversation, so the row count is the answer: 1 when found, 0
        // when not.
        p.f.backend.postMessageAs(p.f.peer, p.f.chat, content, {.type = type, .fileName = fileName});
        QVERIFY(p.open(p.f.chat));
        QTRY_COMPARE(p.rows(), 1);
        p.w.click(p.w.item(u"chatSearchButton"_s));
        QTRY_VERIFY(p.w.item(u"chatSearchField"_s));
        p.commit(u" abc "_s);
        // The model keeps the query as typed; the blanks are dropped only for the comparison.
        QCOMPARE(p.vm()->property("searchQuery").toString(), u" abc "_s);
        QFETCH(bool, found);
        QTRY_COMPARE(p.rows(), found ? 1 : 0);
        QCOMPARE(p.w.item(u"chatNoMatch"_s) != nullptr, !found);
        // Closing the search brings every message back.
        p.w.click(p.w.item(u"chatSearchClose"_s));
        QTRY_COMPARE(p.rows(), 1);
        QCOMPARE(p.vm()->property("searchQuery").toString(), QString());
    }

    // ---- the list ----

    void opensAtTheEndAndFollowsNewMessages()
    {
        Page p;
        // Fewer than a page of 50, so the whole history arrives at once and no older page can
        // disturb the position.
        p.f.seed(40);
        QVERIFY(p.open(p.f.chat));
        QTRY_COMPARE(p.rows(), 40);
        QTRY_VERIFY(p.distanceToEnd() < 1);
        // At the end, a new row has to pull the list along. Without that, the distance to the end
        // would grow by the height of the new row.
        p.f.backend.postMessageAs(p.f.peer, p.f.chat, u"新来的"_s);
        QTRY_COMPARE(p.rows(), 41);
        QTRY_VERIFY(p.distanceToEnd() < 1);
        QVERIFY(p.vm()->property("atEnd").toBool());
    }

    void shortHistoryPagesBackUntilTheListIsFull()
    {
        Page p;
        p.f.seed(70);
        // Done step by step instead of through open, because the window must have its height
        // before the page is pushed and fills its list.
        QVERIFY(p.signIn());
        QVERIFY(p.w.load(kHarness, u"ChatDetailHarness.qml"_s));
        // So tall that the first page of 50 does not fill the list: it pages back by itself, without
        // any scrolling, until the history is exhausted.
        p.w.root()->setProperty("height", 5200);
        p.page = p.w.call("open", {kScreen, QVariantMap{{u"chatId"_s, p.f.chat}}}).value<QObject *>();
        QVERIFY(p.page);
        QTRY_COMPARE(p.rows(), 70);
        QTRY_VERIFY(p.distanceToEnd() < 1);
    }

    // Scrolling up to the top loads the page before it above the rows that were read, and those rows
    // stay where they stood on the screen.
    void pagingBackKeepsTheRowsInPlace()
    {
        Page p;
        // Of the 120 messages the first page holds indexes 70 to 119; after paging back the list
        // holds 20 to 119, which makes the 100 rows awaited below.
        const QStringList ids = p.f.seed(120);
        QVERIFY(p.open(p.f.chat));
        QTRY_COMPARE(p.rows(), 50);
        QTRY_VERIFY(p.distanceToEnd() < 1);
        QVERIFY(p.w.settle());
        // A slow answer, so that the rows can be read while the older page is on its way.
        p.f.server.latency = std::chrono::milliseconds(300);
        QQuickItem *l = p.list();
        // Scroll up step by step until the older page is asked for; the rows are read at that moment.
        bool asked = false;
        for (int i = 0; i < 400 && !asked; ++i) {
            // The highest position the list may take. Each step moves up by 60 and qMax stops it
            // there, so the loop cannot push the content beyond its top.
            const qreal top = l->property("originY").toReal() - l->property("topMargin").toReal();
            l->setProperty("contentY", qMax(top, l->property("contentY").toReal() - 60));
            // Read right after each step, since the rows have to be measured while the request is
            // still open. The loop ends by itself after 400 steps if nothing is asked for.
            asked = p.vm()->property("loadingOlder").toBool();
            if (!asked)
                QTest::qWait(5);
        }
        QVERIFY(asked);
        QHash<QString, qreal> before;
        // Indexes 70 to 89 are the oldest loaded rows, those near the top at this moment. Only
        // rows whose top lies inside the list are kept, in pixels from its upper edge.
        for (const QString &id : ids.mid(70, 20)) {
            const qreal share = p.rowShare(id);
            if (share >= 0 && share < 1)
                before.insert(id, share * l->height());
        }
        // With too few rows the comparison below would prove little, or nothing at all if none had
        // been measured.
        QVERIFY(before.size() >= 3);

        QTRY_COMPARE(p.rows(), 100);
        QVERIFY(p.w.settle());
        QTRY_VERIFY(!p.vm()->property("loadingOlder").toBool());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const qreal y = p.rowShare(it.key()) * l->height();
            // Fifty rows now lie above. Had the position not been corrected, each measured row
            // would have moved by their whole height; two pixels are left for rounding.
            QVERIFY2(qAbs(y - it.value()) < 2,
                qPrintable(u"%1 moved from %2 to %3"_s.arg(it.key()).arg(it.value()).arg(y)));
        }
    }

    // ---- the quote jump ----

    void quoteJump_data()
    {
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<bool>("revealed");
        QTest::newRow("loaded, row far above and not built") << "far" << true;
        QTest::newRow("near, row built") << "near" << true;
        QTest::newRow("not loaded") << "unloaded" << false;
        QTest::newRow("recalled") << "recalled" << false;
    }
    void quoteJump()
    {
        QFETCH(QString, quoted);
        Page p;
        // 60 messages: the first page holds the newest 50, so the first ten are not loaded.
        const QStringList ids = p.f.seed(60, p.f.me, 60);
        // With the reply there are 61 messages, so the page of 50 holds indexes 11 to 59 and the
        // reply. Index 25 is loaded but far above, 58 is next to the reply, and 2 lies before the
        // page.
        QString target = quoted == "far" ? ids.at(25) : quoted == "near" ? ids.at(58) : ids.at(2);
        if (quoted == "recalled")
            target = ids.at(57);
        const QString reply = p.f.backend.postMessageAs(p.f.peer, p.f.chat, u"回复"_s, {.replyToId = target});
        QVERIFY(p.open(p.f.chat));
        QTRY_COMPARE(p.rows(), 50);
        if (quoted == "recalled") {
            // A server that keeps a recalled message says so in its content; the quote's own
            // preview may still read as available.
            for (Message &m : sessionOf(p.f.im).messages.byChat[p.f.chat]) {
                if (m.id == target)
                    m.content = u"消息已撤回"_s;
            }
        }
        QTRY_VERIFY(p.distanceToEnd() < 1);
        QTest::qWait(100);
        if (quoted == "far")
            QVERIFY(!p.w.item(u"messageRow_"_s + target, false));
        p.tapQuoteOf(reply);
        QFETCH(bool, revealed);
        // A target that cannot be shown gives a message and no tint. The list is not expected to
        // load older pages in search of it.
        if (!revealed) {
            QTRY_COMPARE(p.snack(), u"找不到原消息"_s);
            QCOMPARE(p.detail()->property("highlightedId").toString(), QString());
            return;
        }
        QTRY_COMPARE(p.detail()->property("highlightedId").toString(), target);
        QTRY_VERIFY(!p.vm()->property("adjustingScroll").toBool());
        // The jump puts the quoted row at three tenths of the list's height. A row near the end is
        // exempt, because the list may reach its end before the row gets there.
        QTRY_VERIFY(qAbs(p.rowShare(target) - 0.3) < 0.05 || quoted == "near");
        QCOMPARE(p.snack(), QString());
        // The tint goes by itself, and the list, now away from its end, stays put on the next rebuild.
        QTRY_COMPARE(p.detail()->property("highlightedId").toString(), QString());
        if (quoted == "far") {
            QVERIFY(!p.vm()->property("atEnd").toBool());
            // The reader has left the end, so this message must add a row without moving the view,
            // unlike when the list stands at its end. The wait gives a wrong scroll time to happen
            // before the position is checked.
            p.f.backend.postMessageAs(p.f.peer, p.f.chat, u"又一条"_s);
            QTRY_COMPARE(p.rows(), 51);
            QTest::qWait(350);
            QVERIFY(qAbs(p.rowShare(target) - 0.3) < 0.05);
        }
    }

    void secondQuoteMovesTheTintAtOnce()
    {
        Page p;
        const QStringList ids = p.f.seed(6, p.f.me, 60);
        const QString a = p.f.backend.postMessageAs(p.f.peer, p.f.chat, u"回一"_s, {.replyToId = ids.at(1)});
        const QString b = p.f.backend.postMessageAs(p.f.peer, p.f.chat, u"回二"_s, {.replyToId = ids.at(3)});
        QVERIFY(p.open(p.f.chat));
        QTRY_COMPARE(p.rows(), 8);
        // The second quote is tapped as soon as the first tint is seen, normally before it has run
        // out. The tint has to move to the new target instead of waiting for the old one to end.
        p.tapQuoteOf(a);
        QTRY_COMPARE(p.detail()->property("highlightedId").toString(), ids.at(1));
        p.tapQuoteOf(b);
        QTRY_COMPARE(p.detail()->property("highlightedId").toString(), ids.at(3));
    }


    // ---- the selection machine ----

    void selectionTitleAndBar()
    {
        ConversationFixture f;
        const QString mine = f.backend.postMessageAs(f.me, f.chat, u"我的"_s);
        const QString theirs = f.backend.postMessageAs(f.peer, f.chat, u"对方的"_s);
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        // Waits for the messages themselves, since the selection judges them by their sender and
        // needs them loaded.
        QVERIFY(testing::awaitTask(vm.startNow()).succeeded());
        // Set only so that entering has something to clear. The search text occurs in both
        // messages, so neither is filtered out.
        vm.quote(theirs);
        vm.setSearchQuery(u"的"_s);
        MessageSelection sel;
        sel.setProvider(f.im.get());
        sel.setConversation(&vm);
        sel.enter(mine);
        QVERIFY(sel.active());
        QCOMPARE(sel.title(), u"已选 1 条"_s);
        // Entering drops the quote and the search.
        QCOMPARE(vm.quotedMessageId(), QString());
        QCOMPARE(vm.searchQuery(), QString());
        // One own message: every action is open, and in a private conversation the third button
        // speaks of both sides.
        QVERIFY(sel.canAct() && sel.canDeleteEveryone());
        QCOMPARE(sel.everyoneButtonText(), u"对双方"_s);
        sel.toggle(theirs);
        QCOMPARE(sel.title(), u"已选 2 条"_s);
        // Another's message disables the third button.
        QVERIFY(!sel.canDeleteEveryone());
        // A question that may not be asked comes back as a map with the reason under "refusal", so
        // the page can report it instead of opening a dialog.
        QCOMPARE(sel.deleteEveryoneQuestion().value(u"refusal"_s).toString(), u"只能删除自己发出的消息"_s);
        // An empty selection keeps the mode, with every button off and every batch refused.
        sel.toggle(mine);
        // Removing the last message does not end the mode; only exit, or a finished action, does.
        sel.toggle(theirs);
        QVERIFY(sel.active());
        QCOMPARE(sel.title(), u"已选 0 条"_s);
        QVERIFY(!sel.canAct() && !sel.canAct() && !sel.canDeleteEveryone());
        QCOMPARE(sel.forwardRefusal(), u"请先选择消息"_s);
        QCOMPARE(sel.deleteLocalQuestion().value(u"refusal"_s).toString(), u"请先选择消息"_s);
        QCOMPARE(sel.deleteEveryoneQuestion().value(u"refusal"_s).toString(), u"请先选择消息"_s);
        sel.exit();
        QVERIFY(!sel.active());
    }

    void batchQuestions_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("othersToo");
        QTest::addColumn<QString>("localText");
        QTest::addColumn<QString>("everyoneTitle");
        QTest::addColumn<QString>("everyoneText");
        // The text of the local deletion is the same in a private conversation and a group; only
        // the deletion for everyone names who is affected.
        QTest::newRow("private") << false << false << u"将删除选中的 2 条消息。只从自己这边消失，对方仍能看到。"_s
                                 << u"对双方删除"_s << u"将删除选中的 2 条消息，双方都看不到。"_s;
        QTest::newRow("group") << true << false << u"将删除选中的 2 条消息。只从自己这边消失，对方仍能看到。"_s
                               << u"删除对所有人"_s << u"将删除选中的 2 条消息，群内所有成员都看不到。"_s;
        // The owner may delete another's message for everyone, though the bar never offers it.
        QTest::newRow("group owner, another's message") << true << true
                                                         << u"将删除选中的 2 条消息。只从自己这边消失，对方仍能看到。"_s
                                                         << u"删除对所有人"_s
                                                         << u"将删除选中的 2 条消息，群内所有成员都看不到。"_s;
    }
    void batchQuestions()
    {
        QFETCH(bool, group);
        QFETCH(bool, othersToo);
        ConversationFixture f;
        const QString chatId = group ? f.backend.createGroup(f.me, u"小组"_s, {f.peer}) : f.chat;
        const QString a = f.backend.postMessageAs(f.me, chatId, u"一"_s);
        const QString b = f.backend.postMessageAs(othersToo ? f.peer : f.me, chatId, u"二"_s);
        QVERIFY(f.signIn());
        if (group)
            QTRY_VERIFY(f.im->groupProfileFor(chatId));
        ConversationViewModel vm(f.im.get(), chatId);
        QVERIFY(testing::awaitTask(vm.startNow()).succeeded());
        MessageSelection sel;
        sel.setProvider(f.im.get());
        sel.setConversation(&vm);
        sel.enter(a);
        sel.toggle(b);
        // The button follows a stricter rule than the question: one message of another turns it
        // off, while the question for the group owner is still formed without a refusal.
        QCOMPARE(sel.canDeleteEveryone(), !othersToo);
        const QVariantMap local = sel.deleteLocalQuestion();
        QCOMPARE(local.value(u"title"_s).toString(), u"删除消息"_s);
        QTEST(local.value(u"message"_s).toString(), "localText");
        QCOMPARE(local.value(u"confirmText"_s).toString(), u"删除"_s);
        const QVariantMap everyone = sel.deleteEveryoneQuestion();
        QTEST(everyone.value(u"title"_s).toString(), "everyoneTitle");
        // The heading of the dialog is also the text of its confirming button, hence the same
        // column for both.
        QTEST(everyone.value(u"confirmText"_s).toString(), "everyoneTitle");
        QTEST(everyone.value(u"message"_s).toString(), "everyoneText");
        QVERIFY(everyone.value(u"danger"_s).toBool());
    }

    void batchForward_data()
    {
        QTest::addColumn<QStringList>("contents");
        QTest::addColumn<int>("forwarded");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stillSelecting");
        // A blank text cannot be forwarded, which is how a row makes a chosen message fail. One
        // success is enough to end the mode; when all fail it stays, so the user can choose
        // another target.
        QTest::newRow("all") << QStringList{u"一"_s, u"二"_s, u"三"_s} << 3 << u"已转发 3 条"_s << false;
        QTest::newRow("the second fails") << QStringList{u"一"_s, u" "_s, u"三"_s} << 2
                                          << u"已转发 2 条，部分失败：无法转发"_s << false;
        QTest::newRow("all fail: the mode stays") << QStringList{u" "_s, u"  "_s, u"\t"_s} << 0 << u"无法转发"_s << true;
        // The red packet is looked for before anything is sent. The first message is an ordinary
        // text, and yet nothing reaches the group.
        QTest::newRow("a red packet: nothing goes") << QStringList{u"一"_s, u"packet"_s, u"三"_s} << 0
                                                    << u"选中内容含红包，不能转发"_s << true;
    }
    void batchForward()
    {
        QFETCH(QStringList, contents);
        ConversationFixture f;
        const QString group = f.backend.createGroup(f.me, u"小组"_s, {f.peer});
        QStringList ids;
        for (const QString &c : contents)
            ids.append(f.backend.postMessageAs(f.me, f.chat, c, {.type = c == u"packet"_s ? 6 : 1}));
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        QVERIFY(testing::awaitTask(vm.startNow()).succeeded());
        MessageSelection sel;
        sel.setProvider(f.im.get());
        sel.setConversation(&vm);
        QSignalSpy notices(&sel, &MessageSelection::notice);
        // Selected newest first; they go in list order.
        sel.enter(ids.at(2));
        sel.toggle(ids.at(0));
        sel.toggle(ids.at(1));
        sel.forwardTo(group);
        // The notice comes once for the whole batch, after the last message, so the group's
        // content can be compared from here on without further waiting.
        QTRY_COMPARE(notices.size(), 1);
        QTEST(notices.first().first().toString(), "text");
        QTEST(sel.active(), "stillSelecting");
        QFETCH(int, forwarded);
        const auto sent = f.backend.conversation(group)->messages;
        QCOMPARE(sent.size(), forwarded);
        QStringList order;
        for (const FakeMessage &m : sent)
            order.append(m.content);
        // The blank contents are those that fail, so what is left must have arrived, in the same
        // order: from 一, blank, 三 the group gets 一, 三. The comparison is skipped when nothing was
        // forwarded, because the red packet row would still expect texts.
        QStringList expected = contents;
        expected.removeIf([](const QString &c) { return c.trimmed().isEmpty(); });
        if (forwarded > 0)
            QCOMPARE(order, expected);
    }

    void batchForwardGoesOnAfterThePageCloses()
    {
        ConversationFixture f;
        const QString group = f.backend.createGroup(f.me, u"小组"_s, {f.peer});
        const QStringList ids = f.seed(3, f.me);
        QVERIFY(f.signIn());
        auto vm = std::make_unique<ConversationViewModel>(f.im.get(), f.chat);
        QVERIFY(testing::awaitTask(vm->startNow()).succeeded());
        // Owned by pointer so that both models can be destroyed in the middle of the operation,
        // the selection first because it refers to the view model. The fixture and its client
        // stay.
        auto sel = std::make_unique<MessageSelection>();
        sel->setProvider(f.im.get());
        sel->setConversation(vm.get());
        sel->enter(ids.at(0));
        sel->toggle(ids.at(1));
        sel->toggle(ids.at(2));
        sel->forwardTo(group);
        // The page goes while the first forward is on its way.
        sel.reset();
        vm.reset();
        // All three arrive, so the running batch relies neither on the selection nor on the view
        // model once it has started.
        QTRY_COMPARE(f.backend.conversation(group)->messages.size(), 3);
    }

    void batchDeletes_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("stillSelecting");
        QTest::addColumn<bool>("quoteKept");
        QTest::newRow("for me") << "self" << false << false << false;
        // Confirmed is done: the mode ends and the quote goes even when the server says no.
        QTest::newRow("for me, refused") << "self" << true << false << false;
        QTest::newRow("for everyone") << "everyone" << false << false << false;
        // The two scopes differ on refusal: a deletion for oneself ends the mode whatever the
        // server says, one for everyone keeps mode and quote so that it can be tried again.
        QTest::newRow("for everyone, refused: all stays") << "everyone" << true << true << true;
    }
    void batchDeletes()
    {
        QFETCH(QString, scope);
        QFETCH(bool, refused);
        ConversationFixture f;
        const QStringList ids = f.seed(3, f.me, 30);
        if (refused)
            f.server.on(u"POST"_s, f.messagesPath() + u"/delete"_s, FakeReply::fail(1, u"删除失败了"_s));
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        QVERIFY(testing::awaitTask(vm.startNow()).succeeded());
        MessageSelection sel;
        sel.setProvider(f.im.get());
        sel.setConversation(&vm);
        QSignalSpy notices(&sel, &MessageSelection::notice);
        // Indexes 0 and 2 are selected, so exactly the middle message remains after a successful
        // deletion.
        sel.enter(ids.at(0));
        sel.toggle(ids.at(2));
        // A quote made in the mode's absence would be gone; this one comes after entering.
        vm.quote(ids.at(2));
        QCOMPARE(vm.quotedMessageId(), ids.at(2));
        if (scope == "self")
            sel.deleteLocal();
        else
            sel.deleteEveryone();
        QFETCH(bool, stillSelecting);
        // The two outcomes show in different places: a refusal gives a notice and leaves the
        // messages, a success takes two of the three away. Waiting for the wrong one would run
        // into the timeout.
        if (refused)
            QTRY_COMPARE(notices.size(), 1);
        else
            QTRY_COMPARE(f.im->messagesForChat(f.chat).size(), 1);
        QTRY_COMPARE(sel.active(), stillSelecting);
        QFETCH(bool, quoteKept);
        QCOMPARE(vm.quotedMessageId().isEmpty(), !quoteKept);
        if (!refused)
            QCOMPARE(f.im->messagesForChat(f.chat).first().id, ids.at(1));
    }

    // ---- the mode on the page ----

    void selectFiveAndForwardThem()
    {
        Page p;
        const QString group = p.f.backend.createGroup(p.f.me, u"小组"_s, {p.f.peer});
        const QStringList ids = p.f.seed(8, p.f.me, 30);
        QVERIFY(p.open(p.f.chat));
        QTRY_COMPARE(p.rows(), 8);
        // The menu selects index 7, and the loop then adds 3 to 6 by a click on each row, which
        // makes five.
        QVERIFY(p.menu(ids.at(7), u"select"_s));
        QTRY_COMPARE(p.shown(u"selectTitle"_s), u"已选 1 条"_s);
        QVERIFY(!p.w.item(u"inputBar"_s));
        for (int i = 3; i < 7; ++i)
            p.w.click(p.w.item(u"messageRow_"_s + ids.at(i)));
        QTRY_COMPARE(p.shown(u"selectTitle"_s), u"已选 5 条"_s);
        p.w.click(p.w.item(u"batch_forward"_s));
        QTRY_VERIFY(p.w.item(u"forwardTarget_"_s + group));
        // The sheet is still moving when its first target appears, so the click waits until it has
        // come to rest.
        QTest::qWait(260);
        p.w.click(p.w.item(u"forwardTarget_"_s + group));
        QTRY_COMPARE(p.snack(), u"已转发 5 条"_s);
        QCOMPARE(p.f.backend.conversation(group)->messages.size(), 5);
        // A finished forward ends the mode by itself, and the composer returns in place of the
        // batch bar.
        QTRY_VERIFY(p.w.item(u"inputBar"_s));
        QVERIFY(!p.w.item(u"batchBar"_s));
    }

    void batchDeleteOnThePageAndTheBackAction()
    {
        Page p;
        const QStringList ids = p.f.seed(4, p.f.me, 30);
        QVERIFY(p.open(p.f.chat));
        QTRY_COMPARE(p.rows(), 4);
        QVERIFY(p.menu(ids.at(1), u"select"_s));
        // The back action leaves the mode and keeps the page; a second one would close it.
        p.w.call("back");
        QTRY_VERIFY(!p.w.item(u"batchBar"_s));
        QVERIFY(p.w.item(u"chatDetailScreen"_s));
        // The mode can be entered again after it was left, and it starts with this one message: a
        // single further click gives a count of two.
        QVERIFY(p.menu(ids.at(1), u"select"_s));
        p.w.click(p.w.item(u"messageRow_"_s + ids.at(2)));
        QTRY_COMPARE(p.shown(u"selectTitle"_s), u"已选 2 条"_s);
        p.w.click(p.w.item(u"batch_everyone"_s));
        QTRY_COMPARE(p.shown(u"confirmTitle"_s), u"对双方删除"_s);
        QCOMPARE(p.shown(u"confirmMessage"_s), u"将删除选中的 2 条消息，双方都看不到。"_s);
        QTest::qWait(200);
        p.w.click(p.w.item(u"confirmAccept"_s));
        QTRY_COMPARE(p.rows(), 2);
        QTRY_VERIFY(!p.w.item(u"batchBar"_s));
        // The server keeps the message and marks it, so the scope of the deletion can be read
        // here, not only from the rows that have gone.
        QVERIFY(p.f.backend.message(p.f.chat, ids.at(1))->deletedForEveryone);
    }


    // ---- the composer and its panels ----

    void composer_data()
    {
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sendShown");
        QTest::newRow("empty: the plus") << false << QString() << false;
        QTest::newRow("blank: still the plus") << false << u"  \n "_s << false;
        QTest::newRow("a visible character: 发送") << false << u" a"_s << true;
        QTest::newRow("muted in the group") << true << QString() << false;
    }
    void composer()
    {
        QFETCH(bool, muted);
        Page p;
        QString chatId = p.f.chat;
        if (muted) {
            // Created by the peer, so the signed-in user is an ordinary member who can be muted.
            chatId = p.f.backend.createGroup(p.f.peer, u"禁言群"_s, {p.f.me});
            p.f.backend.setGroupInfo(chatId, QString(), true);
        }
        QVERIFY(p.signIn());
        if (muted)
            QTRY_VERIFY(p.f.im->isMutedInGroup(chatId));
        QVERIFY(p.open(chatId));
        QQuickItem *field = p.w.item(u"composerField"_s);
        QCOMPARE(field->isEnabled(), !muted);
        QCOMPARE(field->property("placeholderText").toString(), muted ? u"你已被禁言，无法发送消息"_s : QString());
        QCOMPARE(p.w.item(u"emojiButton"_s)->isEnabled(), !muted);
        QCOMPARE(p.w.item(u"plusButton"_s)->isEnabled(), !muted);
        QFETCH(QString, typed);
        // Set on the field directly, as no row here is about typing or focus.
        field->setProperty("text", typed);
        QFETCH(bool, sendShown);
        // Exactly one of the two buttons is there: send for a text with a visible character, the
        // plus for an empty or blank one.
        QCOMPARE(p.w.item(u"sendButton"_s) != nullptr, sendShown);
        QCOMPARE(p.w.item(u"plusButton"_s) != nullptr, !sendShown);
    }

    void panelsToggle()
    {
        Page p;
        QVERIFY(p.open(p.f.chat));
        p.w.click(p.w.item(u"emojiButton"_s));
        QTRY_VERIFY(p.w.item(u"emojiPanel"_s));
        p.w.click(p.w.item(u"emojiButton"_s));
        QTRY_VERIFY(!p.w.item(u"emojiPanel"_s));
        // Opened a third time so that the plus meets an open emoji panel; the two panels must
        // never be up together.
        p.w.click(p.w.item(u"emojiButton"_s));
        QTRY_VERIFY(p.w.item(u"emojiPanel"_s));
        // The plus replaces the emoji panel with its own.
        p.w.click(p.w.item(u"plusButton"_s));
        QTRY_VERIFY(p.w.item(u"attachmentPanel"_s));
        QVERIFY(!p.w.item(u"emojiPanel"_s));
    }

    void emojiSendsAtOnce_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("sent: the panel closes") << false;
        QTest::newRow("refused: the panel stays") << true;
    }
    void emojiSendsAtOnce()
    {
        QFETCH(bool, refused);
        Page p;
        if (refused)
            p.f.server.on(u"POST"_s, p.f.messagesPath(), FakeReply::fail(1, u"发不出去"_s));
        QVERIFY(p.open(p.f.chat));
        p.w.click(p.w.item(u"emojiButton"_s));
        QTRY_VERIFY(p.w.item(u"emoji_0"_s));
        QVERIFY(p.w.settle());
        p.w.click(p.w.item(u"emoji_0"_s));
        // The cell named emoji_0 is expected to show the first entry of the first group.
        const QString first = EmojiData::emojisAt(0).first();
        if (refused) {
            QTRY_COMPARE(p.snack(), u"发不出去"_s);
            // The panel closes only after a successful send, so a refused emoji can be tapped
            // again.
            QVERIFY(p.w.item(u"emojiPanel"_s));
            return;
        }
        QTRY_COMPARE(p.f.backend.conversation(p.f.chat)->messages.size(), 1);
        const FakeMessage sent = p.f.backend.conversation(p.f.chat)->messages.first();
        // An emoji from the panel goes out as a sticker message of its own and does not pass
        // through the composer.
        QCOMPARE(sent.type, 5);
        QCOMPARE(sent.content, first);
        QTRY_VERIFY(!p.w.item(u"emojiPanel"_s));
        QTRY_COMPARE(p.rows(), 1);
    }

    void attachmentCells_data()
    {
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QStringList>("cells");
        // These four are offered in every row. The call cells follow them, voice before video, and
        // the comparison covers the order too.
        const QStringList base{u"redPacket"_s, u"gallery"_s, u"camera"_s, u"file"_s};
        QTest::newRow("no calls") << false << false << base;
        QTest::newRow("voice only") << true << false << (base + QStringList{u"voiceCall"_s});
        QTest::newRow("both") << true << true << (base + QStringList{u"voiceCall"_s, u"videoCall"_s});
    }
    void attachmentCells()
    {
        QFETCH(bool, voice);
        QFETCH(bool, video);
        ConversationFixture f;
        QVERIFY(f.signIn());
        // Changed in the client's kept settings before the models exist, so the cells can be read
        // directly without a page.
        keptOf(f.im).settings.privateVoiceCallsOn = voice;
        keptOf(f.im).settings.privateVideoCallsOn = video;
        // The group's switches are the other way round: they must not count here.
        keptOf(f.im).settings.groupVoiceCallsOn = !voice;
        keptOf(f.im).settings.groupVideoCallsOn = !video;
        ConversationViewModel vm(f.im.get(), f.chat);
        ChatDetailModel detail;
        detail.setProvider(f.im.get());
        detail.setConversation(&vm);
        QStringList types;
        for (const QVariant &cell : detail.attachmentCells())
            types.append(cell.toMap().value(u"type"_s).toString());
        QTEST(types, "cells");
    }

    void fileFromThePanel_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("snack");
        QTest::newRow("a file") << QByteArray("第一行\n第二行\n") << false << QString();
        QTest::newRow("an empty file") << QByteArray() << false << u"无法读取文件"_s;
        // The file has content, so that nothing but the cancel can be the reason why no message is
        // sent.
        QTest::newRow("cancelled") << QByteArray("x") << true << QString();
    }
    void fileFromThePanel()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cancelled);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"报告.txt"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The picker is global and has to be in place before the cell is clicked; the guard takes
        // it out again even when a check returns early.
        FilePicker::install(std::make_shared<FixedPicker>(cancelled ? std::nullopt : std::optional<QString>(path)));
        const auto restore = qScopeGuard([] { FilePicker::install(nullptr); });
        Page p;
        QVERIFY(p.open(p.f.chat));
        p.w.click(p.w.item(u"plusButton"_s));
        QTRY_VERIFY(p.w.item(u"attach_file"_s));
        QVERIFY(p.w.settle());
        p.w.click(p.w.item(u"attach_file"_s));
        // Every cell closes the panel before its action.
        QTRY_VERIFY(!p.w.item(u"attachmentPanel"_s));
        QFETCH(QString, snack);
        if (!snack.isEmpty())
            QTRY_COMPARE(p.snack(), snack);
        if (!snack.isEmpty() || cancelled) {
            // Nothing is expected to happen, so there is no event to wait for. The pause gives a
            // wrongly started upload time to reach the server before the count is checked.
            QTest::qWait(200);
            QCOMPARE(p.f.backend.conversation(p.f.chat)->messages.size(), 0);
            return;
        }
        QTRY_COMPARE(p.f.backend.conversation(p.f.chat)->messages.size(), 1);
        const FakeMessage sent = p.f.backend.conversation(p.f.chat)->messages.first();
        QCOMPARE(sent.type, 4);
        QCOMPARE(sent.fileName, u"报告.txt"_s);
        // The message's content is the address of the upload, and what is stored there must equal
        // the file byte for byte.
        QCOMPARE(p.f.backend.uploaded(sent.content), std::optional<QByteArray>(bytes));
        QTRY_COMPARE(p.rows(), 1);
    }

    // ---- sending ----

    void sendsTheComposerText()
    {
        Page p;
        QVERIFY(p.open(p.f.chat));
        QQuickItem *composer = p.w.item(u"composerField"_s);
        // The click gives the field the focus, without which the committed text would go
        // elsewhere.
        p.w.click(composer);
        p.commit(u"hello"_s);
        p.w.click(p.w.item(u"sendButton"_s));
        QTRY_COMPARE(p.f.backend.conversation(p.f.chat)->messages.size(), 1);
        QCOMPARE(p.f.backend.conversation(p.f.chat)->messages.first().content, u"hello"_s);
        // The field is emptied after sending, so that the same text is not sent twice.
        QTRY_COMPARE(composer->property("text").toString(), QString());
        QTRY_COMPARE(p.rows(), 1);
    }

    // ---- where it opens from, and what closing gives back ----

    void opensFromTheProfileCard()
    {
        Page p;
        QVERIFY(p.signIn());
        QVERIFY(p.w.load(kHarness, u"ChatDetailHarness.qml"_s));
        QObject *card = p.w.call("open", {u"profile/UserProfileCardScreen.qml"_s,
                                              QVariantMap{{u"userId"_s, p.f.peer}}}).value<QObject *>();
        QVERIFY(card);
        QTRY_VERIFY(p.w.item(u"cardAction_chat"_s));
        p.w.click(p.w.item(u"cardAction_chat"_s));
        QTRY_VERIFY(p.w.item(u"chatDetailScreen"_s));
        QVERIFY(p.w.settle());
        // The card knows only a user id, so it has to find the private conversation that already
        // exists with this user.
        QCOMPARE(p.w.item(u"chatDetailScreen"_s)->property("chatId").toString(), p.f.chat);
        // The client has to know which conversation is on screen, since incoming messages there
        // count as read.
        QTRY_COMPARE(p.f.im->viewingChatId(), std::optional<QString>(p.f.chat));
        // Back returns to the card.
        p.w.click(p.w.item(u"chatBack"_s));
        QTRY_VERIFY(!p.w.item(u"chatDetailScreen"_s));
        QTRY_VERIFY(p.w.item(u"profileCard"_s));
    }

    void closingGivesTheConversationBackToTheScreenBeneath()
    {
        Page p;
        const QString other = p.f.backend.createGroup(p.f.me, u"小组"_s, {p.f.peer});
        QVERIFY(p.open(p.f.chat));
        QTRY_COMPARE(p.f.im->viewingChatId(), std::optional<QString>(p.f.chat));
        // A notice of another conversation, tapped in the banner, opens it above this one.
        p.f.backend.postMessageAs(p.f.peer, other, u"群里有新消息"_s);
        QTRY_VERIFY(p.w.item(u"chatDetailBanner"_s));
        QQuickItem *banner = p.w.item(u"chatDetailBanner"_s);
        p.w.click(banner);
        QTRY_COMPARE(p.f.im->viewingChatId(), std::optional<QString>(other));
        QVERIFY(p.w.settle());
        p.w.call("back");
        QVERIFY(p.w.settle());
        // The page beneath was there all the time, so it has to claim its conversation again when
        // it is uncovered. Otherwise the client would treat the visible messages as unread.
        QTRY_COMPARE(p.f.im->viewingChatId(), std::optional<QString>(p.f.chat));
        // The last one closes: nothing is on screen any more.
        p.w.call("back");
        QTRY_COMPARE(p.f.im->viewingChatId(), std::nullopt);
    }

    // A press on a message in the panel is the panel's: the thread view beneath, whose own message
    // lies under the same spot, opens no menu of its own.
    void pressesOnAMessageInThePanelStayThere_data()
    {
        QTest::addColumn<bool>("longPress");
        QTest::newRow("right click") << false;
        QTest::newRow("long press") << true;
    }

    void pressesOnAMessageInThePanelStayThere()
    {
        QFETCH(bool, longPress);
        ConversationFixture f;
        // Long messages, so that bubbles of the thread and of the panel lie over one another.
        for (int i = 0; i < 12; ++i)
            f.backend.postMessageAs(f.peer, f.chat, u"一条很长的消息，写满整整一行还要再多一些。"_s.repeated(4) + QString::number(i));
        QVERIFY(f.signIn());
        ImProviderQml::install(f.im.get());
        const auto uninstall = qScopeGuard([] { ImProviderQml::install(nullptr); });
        QmlWindow w;
        // The thread and the panel show the same conversation, so both have bubbles and the chance
        // that two lie over one another is high.
        QVERIFY(w.load(shellHarness(f.chat), u"ShellHarness.qml"_s));
        QQuickItem *thread = w.item(u"thread"_s);
        QTRY_VERIFY(!bubbleRects(thread).isEmpty());
        QVERIFY(w.call("openPanel", {u"qrc:/qt/qml/Tavro/Mobile/screens/"_s + kScreen,
                                         QVariantMap{{u"chatId"_s, f.chat}}}).value<QObject *>());
        QTRY_VERIFY(w.item(u"chatDetailScreen"_s));
        QQuickItem *page = w.item(u"chatDetailScreen"_s);
        QTRY_VERIFY(!bubbleRects(page).isEmpty());
        QVERIFY(w.settle());
        QTest::qWait(300);

        std::optional<QPointF> spot;
        for (const QRectF &mine : bubbleRects(page)) {
            for (const QRectF &beneath : bubbleRects(thread)) {
                // Both rectangles are drawn in by 4 on each side, so the spot lies well inside
                // both bubbles and not on an edge that rounding could move outside one of them.
                const QRectF both = mine.adjusted(4, 4, -4, -4) & beneath.adjusted(4, 4, -4, -4);
                if (!spot && both.width() > 4 && both.height() > 4)
                    spot = both.center();
            }
        }
        QVERIFY(spot);
        QObject *pageMenu = page->findChild<QObject *>(u"messageMenu"_s);
        // Both screens name their menu alike, so each is looked up under its own screen.
        QObject *threadMenu = thread->findChild<QObject *>(u"messageMenu"_s);
        QVERIFY(pageMenu && threadMenu);

        if (longPress) {
            QTest::mousePress(w.window(), Qt::LeftButton, Qt::NoModifier, spot->toPoint());
            // Held longer than the platform's own limit for a long press, whatever that is set to.
            QTest::qWait(int(QGuiApplication::styleHints()->mousePressAndHoldInterval()) + 300);
            QTest::mouseRelease(w.window(), Qt::LeftButton, Qt::NoModifier, spot->toPoint());
        } else {
            QTest::mouseClick(w.window(), Qt::RightButton, Qt::NoModifier, spot->toPoint());
        }
        QTRY_VERIFY(pageMenu->property("opened").toBool());
        // Gives the thread's menu time to open as well, if the press had reached it, before its
        // absence is checked.
        QTest::qWait(300);
        QVERIFY(!threadMenu->property("visible").toBool());
    }

    // In the panel a long message, one's own or another's, stays inside the page: the bubble's
    // limit is a share of the width the page really has there, not of the window's.
    void longMessagesStayInsideThePanel()
    {
        ConversationFixture f;
        const QStringList ids{f.backend.postMessageAs(f.peer, f.chat, QString(u"很长的一条消息，"_s).repeated(40)),
            f.backend.postMessageAs(f.me, f.chat, QString(u"我也写了很长的一段话，"_s).repeated(30))};
        QVERIFY(f.signIn());
        ImProviderQml::install(f.im.get());
        QmlWindow w;
        QVERIFY(openThroughTheCard(w, f.chat, f.peer));
        QQuickItem *page = w.item(u"chatDetailScreen"_s);
        const QRectF pageRect = sceneRect(page);
        // The check further down needs this difference: in a window 1000 wide, a limit taken from
        // the window would be 720, while a page under 500 allows less than 360.
        QVERIFY(pageRect.width() < w.window()->width() / 2);
        for (const QString &id : ids) {
            QQuickItem *bubble = nullptr;
            // The assignment sits inside the condition so that every retry searches again and
            // keeps the item it found.
            QTRY_VERIFY((bubble = QmlWindow::find(page, u"bubble_"_s + id, true)));
            QQuickItem *box = QmlWindow::find(bubble, u"bubbleBox"_s, true);
            // The bubble gets its width only after its text has been laid out; before that, the
            // comparison with the limit would pass for no reason.
            QTRY_VERIFY(box->width() > 100);
            const QRectF r = sceneRect(box);
            QVERIFY2(r.left() >= pageRect.left() && r.right() <= pageRect.right(),
                qPrintable(u"%1..%2 in %3..%4"_s.arg(r.left()).arg(r.right()).arg(pageRect.left()).arg(pageRect.right())));
            // The bubble may take at most 0.72 of the page's width, with half a pixel for
            // rounding.
            QVERIFY(r.width() <= 0.72 * pageRect.width() + 0.5);
        }
        ImProviderQml::install(nullptr);
    }

    // Back while the search is open leaves the page (the close button alone is the search's); the
    // selection mode keeps the back action for itself.
    void backWithTheSearchOpenLeavesThePage_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape in the search field") << true;
        QTest::newRow("the panel's back") << false;
    }
    void backWithTheSearchOpenLeavesThePage()
    {
        QFETCH(bool, escape);
        ConversationFixture f;
        f.seed(3);
        QVERIFY(f.signIn());
        ImProviderQml::install(f.im.get());
        QmlWindow w;
        QVERIFY(openThroughTheCard(w, f.chat, f.peer));
        w.click(w.item(u"chatSearchButton"_s));
        // Escape is delivered to the focused item, so the case of the search field is tested only
        // once the field really has the focus.
        QTRY_VERIFY(w.item(u"chatSearchField"_s) && w.item(u"chatSearchField"_s)->hasActiveFocus());
        if (escape) {
            w.key(Qt::Key_Escape);
        } else {
            // Taken from the page itself, which gives the navigator of the panel it was pushed
            // into.
            QQuickItem *nav = w.item(u"chatDetailScreen"_s)->property("navigator").value<QQuickItem *>();
            QVERIFY(nav);
            QMetaObject::invokeMethod(nav, "back");
        }
        // Hidden items are searched too: the page has to be gone, not just out of sight.
        QTRY_VERIFY(!w.item(u"chatDetailScreen"_s, false));
        QVERIFY(w.item(u"profileCard"_s));
        ImProviderQml::install(nullptr);
    }

    void closingThePanelKeepsTheThreadBeneathRead()
    {
        ConversationFixture f;
        const QString third = f.backend.addUser({.nickname = u"王五"_s, .username = u"wangwu"_s});
        // The card offers the chat action for a friend, and this gives the panel a conversation
        // other than the thread's.
        f.backend.makeFriends(f.me, third);
        QVERIFY(f.signIn());
        ImProviderQml::install(f.im.get());
        QmlWindow w;
        QVERIFY(w.load(shellHarness(f.chat), u"ShellHarness.qml"_s));
        QTRY_COMPARE(f.im->viewingChatId(), std::optional<QString>(f.chat));
        // The card of another friend, in the panel, opens that conversation as a page.
        QVariant panel = w.call("openPanel", {u"qrc:/qt/qml/Tavro/Mobile/screens/profile/UserProfileCardScreen.qml"_s,
                                                  QVariantMap{{u"userId"_s, third}}});
        QVERIFY(panel.value<QObject *>());
        QTRY_VERIFY(w.item(u"cardAction_chat"_s));
        QTest::qWait(200);
        w.click(w.item(u"cardAction_chat"_s));
        QTRY_VERIFY(w.item(u"chatDetailScreen"_s));
        const QString page = w.item(u"chatDetailScreen"_s)->property("chatId").toString();
        // While the panel covers the thread, its conversation is the one being viewed, although
        // the thread is still built beneath.
        QTRY_COMPARE(f.im->viewingChatId(), std::optional<QString>(page));
        QVERIFY(w.settle());
        // The panel closes (Escape leaves the conversation page, then the card).
        w.key(Qt::Key_Escape);
        QVERIFY(w.settle());
        QTRY_VERIFY(!w.item(u"chatDetailScreen"_s, false));
        // With no conversation viewed the comparison shows "none", which makes a failure readable.
        QTRY_COMPARE(f.im->viewingChatId().value_or(u"none"_s), f.chat);
        // The thread still on screen keeps its conversation read.
        f.backend.postMessageAs(f.peer, f.chat, u"还在吗"_s);
        QTRY_COMPARE(f.im->messagesForChat(f.chat).size(), 1);
        QTest::qWait(100);
        // The count stays 0 only if the client again takes the thread as being on screen. The
        // pause before it leaves time for a wrong unread mark to appear.
        QCOMPARE(f.im->chatById(f.chat)->unreadCount, 0);
        ImProviderQml::install(nullptr);
    }
};

// Supplies main with the application object that the windows need. The moc file is included after
// it because the test class is defined in this source and not in a header.
QTEST_MAIN(TstChatDetail)
#include "tst_chat_detail.moc"
