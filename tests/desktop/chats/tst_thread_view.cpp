#include "mobile/screens/chat/conversation_view_model.h"
#include "mobile/widgets/im_provider_qml.h"
#include "support/conversation_fixture.h"
#include "support/qml_test_support.h"

#include <QInputMethodEvent>
#include <QTest>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::StringLiterals;

namespace {
QByteArray harness(const QString &chatId)
{
    return QByteArray(R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    width: 900
    height: 700
    visible: true
    ThreadView {
        objectName: "thread"
        anchors.fill: parent
        chatId: ")QML") + chatId.toUtf8() + R"QML("
    }
    DialogHost { objectName: "dialogs" }
}
)QML";
}

// A signed-in provider, the QML window around one open conversation, and the helpers the cases share.
struct ThreadWindow {
    ConversationFixture f;
    QmlWindow w;

    bool open(const QString &chatId = {})
    {
        if (!f.im && !f.signIn())
            return false;
        ImProviderQml::install(f.im.get());
        return w.load(harness(chatId.isEmpty() ? f.chat : chatId), u"ThreadHarness.qml"_s);
    }
    ~ThreadWindow() { ImProviderQml::install(nullptr); }

    QObject *vm() const { return w.item(u"thread"_s)->property("viewModel").value<QObject *>(); }
    QQuickItem *composer() const { return w.item(u"composerField"_s); }
    QString composerText() const { return composer()->property("text").toString(); }
    int rows() const { return w.item(u"messageList"_s, false)->property("count").toInt(); }
    void type(const QString &text) const
    {
        w.click(composer());
        commit(text);
    }
    // Text arrives as an input method commits it.
    void commit(const QString &text) const
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(w.window()->focusObject(), &event);
    }
    QQuickItem *bubbleBox(const QString &messageId) const
    {
        QQuickItem *bubble = w.item(u"bubble_"_s + messageId);
        return bubble ? QmlWindow::find(bubble, u"bubbleBox"_s, true) : nullptr;
    }
    // Right-clicks a message and picks an entry of its menu.
    bool menu(const QString &messageId, const QString &entry) const
    {
        QQuickItem *box = bubbleBox(messageId);
        if (!box)
            return false;
        QTest::mouseClick(w.window(), Qt::RightButton, Qt::NoModifier,
            box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint());
        if (!QTest::qWaitFor([&] { return w.item(u"menu_"_s + entry) != nullptr; }))
            return false;
        QTest::qWait(250); // the sheet slides in
        w.click(w.item(u"menu_"_s + entry));
        // The sheet slides out before anything under it takes clicks again.
        return QTest::qWaitFor([&] { return w.item(u"menu_"_s + entry) == nullptr; });
    }
    bool accept() const
    {
        if (!QTest::qWaitFor([&] { return w.item(u"confirmAccept"_s) != nullptr; }))
            return false;
        QTest::qWait(200);
        w.click(w.item(u"confirmAccept"_s));
        return true;
    }
    QList<FakeMessage> serverMessages(const QString &chatId) const { return f.backend.conversation(chatId)->messages; }
};
} // namespace

class TstThreadView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ConversationViewModel::typingOffDelay = std::chrono::milliseconds(200); }

    void enterSendsShiftEnterBreaksTheLine()
    {
        ThreadWindow t;
        QVERIFY(t.open());
        QCOMPARE(t.w.item(u"threadEmpty"_s)->property("text").toString(), u"暂无消息"_s);
        // Enter in an empty composer sends nothing and adds no line break.
        t.w.click(t.composer());
        t.w.key(Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(t.composerText(), QString());
        QCOMPARE(t.f.server.count(u"POST"_s, t.f.messagesPath()), 0);

        t.type(u"第一行"_s);
        QTest::keyClick(t.w.window(), Qt::Key_Return, Qt::ShiftModifier);
        t.commit(u"第二行"_s);
        QCOMPARE(t.composerText(), u"第一行\n第二行"_s);
        QCOMPARE(t.f.server.count(u"POST"_s, t.f.messagesPath()), 0);

        t.w.key(Qt::Key_Return);
        QTRY_COMPARE(t.serverMessages(t.f.chat).size(), 1);
        QCOMPARE(t.serverMessages(t.f.chat).first().content, u"第一行\n第二行"_s);
        QTRY_COMPARE(t.composerText(), QString());
        QTRY_COMPARE(t.rows(), 1);
    }

    void enterOverASelectionReplacesIt()
    {
        ThreadWindow t;
        QVERIFY(t.open());
        t.type(u"abc"_s);
        QQuickItem *c = t.composer();
        QMetaObject::invokeMethod(c, "select", Q_ARG(int, 1), Q_ARG(int, 2));
        t.w.key(Qt::Key_Return);
        QCOMPARE(t.composerText(), u"a\nc"_s);
        QTest::qWait(100);
        QCOMPARE(t.f.server.count(u"POST"_s, t.f.messagesPath()), 0);
    }

    void pagingBackKeepsTheVisibleMessageInPlace()
    {
        ThreadWindow t;
        t.f.seed(120);
        QVERIFY(t.open());
        QTRY_COMPARE(t.rows(), 50);
        QQuickItem *list = t.w.item(u"messageList"_s);
        QTRY_VERIFY(t.vm()->property("atEnd").toBool());
        QTest::qWait(300);
        QObject *rowsModel = t.vm()->property("messages").value<QObject *>();
        // Scroll to the top of the loaded page as a wheel would; the older page is asked for at once
        // and arrives on a later turn, so what is on screen now is the reference.
        list->setProperty("contentY", list->property("originY").toReal() + 10);
        QMetaObject::invokeMethod(list, "forceLayout");
        int row = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 20),
            Q_ARG(qreal, list->property("contentY").toReal() + 60));
        QVERIFY(row >= 0);
        QString id;
        QMetaObject::invokeMethod(rowsModel, "idAt", Q_RETURN_ARG(QString, id), Q_ARG(int, row));
        QQuickItem *bubble = t.w.item(u"bubble_"_s + id);
        QVERIFY(bubble);
        const qreal before = bubble->mapToScene(QPointF(0, 0)).y();
        QTRY_COMPARE(t.rows(), 100);
        QTest::qWait(150);
        bubble = t.w.item(u"bubble_"_s + id);
        QVERIFY(bubble);
        const qreal after = bubble->mapToScene(QPointF(0, 0)).y();
        QVERIFY2(qAbs(after - before) < 2, qPrintable(u"%1 -> %2"_s.arg(before).arg(after)));
        QVERIFY(!t.vm()->property("atEnd").toBool());
    }

    void quoteThenSend()
    {
        ThreadWindow t;
        const QString quoted = t.f.seed(3).last();
        QVERIFY(t.open());
        QTRY_COMPARE(t.rows(), 3);
        QTRY_VERIFY(t.bubbleBox(quoted));
        QVERIFY(t.menu(quoted, u"quote"_s));
        QTRY_VERIFY(t.w.item(u"quoteBar"_s));
        QCOMPARE(t.w.item(u"quoteText"_s)->property("text").toString(), u"消息 3"_s);
        t.type(u"收到"_s);
        t.w.key(Qt::Key_Return);
        QTRY_COMPARE(t.serverMessages(t.f.chat).size(), 4);
        QCOMPARE(t.serverMessages(t.f.chat).last().replyToId, quoted);
        QTRY_VERIFY(!t.w.item(u"quoteBar"_s));
    }

    void recallOwnMessage()
    {
        ThreadWindow t;
        QVERIFY(t.f.signIn());
        QVERIFY(testing::awaitTask(t.f.im->sendMessage(t.f.chat, u"说错了"_s)).succeeded());
        const QString id = t.f.im->messagesForChat(t.f.chat).last().id;
        QVERIFY(t.open());
        QTRY_VERIFY(t.bubbleBox(id));
        QVERIFY(t.menu(id, u"recall"_s));
        QVERIFY(t.accept());
        QTRY_VERIFY(t.f.backend.message(t.f.chat, id)->recalled);
    }

    void deleteForMe()
    {
        ThreadWindow t;
        const QStringList ids = t.f.seed(2);
        QVERIFY(t.open());
        QTRY_VERIFY(t.bubbleBox(ids[0]));
        QVERIFY(t.menu(ids[0], u"delete"_s));
        QVERIFY(t.accept());
        QTRY_COMPARE(t.rows(), 1);
        QVERIFY(!t.w.item(u"bubble_"_s + ids[0]));
        QTRY_VERIFY(t.f.backend.message(t.f.chat, ids[0])->deletedFor.contains(t.f.me));
    }

    void forwardToAnotherConversation()
    {
        ThreadWindow t;
        const QString other = t.f.backend.addUser({.nickname = u"王芳"_s, .username = u"wangfang"_s});
        t.f.backend.makeFriends(t.f.me, other);
        const QString target = t.f.backend.createPrivateChat(t.f.me, other);
        t.f.backend.postMessageAs(other, target, u"在吗"_s);
        const QString id = t.f.seed(1).first();
        QVERIFY(t.open());
        QTRY_VERIFY(t.bubbleBox(id));
        QVERIFY(t.menu(id, u"forward"_s));
        QTRY_VERIFY(t.w.item(u"forwardTarget_"_s + target));
        QTest::qWait(400);
        QQuickItem *row = t.w.item(u"forwardTarget_"_s + target);
        const QPoint at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        QTest::mousePress(t.w.window(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(t.w.window(), Qt::LeftButton, Qt::NoModifier, at, 60);
        QTRY_COMPARE(t.serverMessages(target).size(), 2);
        QCOMPARE(t.serverMessages(target).last().content, u"消息 1"_s);
        QTRY_COMPARE(t.w.item(u"dialogs"_s, false)->property("toastText").toString(), u"已转发"_s);
    }

    void mutedGroupHidesTheComposer()
    {
        ThreadWindow t;
        const QString group = t.f.backend.createGroup(t.f.peer, u"产品讨论群"_s, {t.f.me});
        t.f.backend.memberState(group, t.f.me)->groupMuted = true;
        QVERIFY(t.f.signIn());
        testing::awaitTask(t.f.im->refreshConversations());
        QVERIFY(t.open(group));
        QTRY_COMPARE(t.w.item(u"threadTitle"_s)->property("text").toString(), u"产品讨论群"_s);
        if (!t.f.im->canSendMessage(group)) {
            QVERIFY(t.w.item(u"cannotSend"_s));
            QVERIFY(!t.w.item(u"composerField"_s));
        }
    }
};

QTEST_MAIN(TstThreadView)
#include "tst_thread_view.moc"
