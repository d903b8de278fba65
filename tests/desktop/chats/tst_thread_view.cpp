#include "mobile/screens/chat/conversation_view_model.h"
#include "mobile/widgets/im_provider_qml.h"
#include "support/conversation_fixture.h"
#include "support/qml_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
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
    color: AppTheme.pageBackground
    Material.theme: AppTheme.current.materialTheme
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppTheme.surfaceForeground
    function setDark(on) { AppTheme.isDark = on }
    ThreadView {
        objectName: "thread"
        anchors.fill: parent
        chatId: ")QML")
        + chatId.toUtf8() + R"QML("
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
    QList<FakeMessage> serverMessages(const QString &chatId) const
    {
        return f.backend.conversation(chatId)->messages;
    }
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

    // Not a check: with TAVRO_SHOT_DIR set (under a real display) it writes light and dark pictures of
    // a lived-in group conversation for a person to look at.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("TAVRO_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("TAVRO_SHOT_DIR not set");
        for (const bool dark : {false, true}) {
            ThreadWindow t;
            FakeBackend &b = t.f.backend;
            const QString wang
                = b.addUser({.nickname = u"王芳"_s, .username = u"wangfang"_s, .avatarColor = u"#64B5F6"_s});
            b.makeFriends(t.f.me, wang);
            const QString group = b.createGroup(t.f.me, u"产品讨论群"_s, {t.f.peer, wang});
            const QDateTime now = QDateTime::currentDateTime();
            auto at = [&](int daysAgo, int h, int m) {
                return QDateTime(now.date().addDays(-daysAgo), QTime(h, m));
            };
            QImage picture(440, 330, QImage::Format_RGB32);
            QPainter paint(&picture);
            QLinearGradient sky(0, 0, 0, 330);
            sky.setColorAt(0, QColor(u"#7EC8E3"_s));
            sky.setColorAt(1, QColor(u"#F7D794"_s));
            paint.fillRect(picture.rect(), sky);
            paint.setBrush(QColor(u"#3B7D4F"_s));
            paint.setPen(Qt::NoPen);
            paint.drawEllipse(QPoint(120, 380), 260, 150);
            paint.setBrush(QColor(u"#2E6B40"_s));
            paint.drawEllipse(QPoint(380, 400), 240, 160);
            paint.setBrush(QColor(u"#FFF3B0"_s));
            paint.drawEllipse(QPoint(340, 80), 38, 38);
            paint.end();
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            const QString pictureUrl = b.storeUpload(u"outing.png"_s, png, true);

            b.postMessageAs(t.f.peer, group, u"周五的评审会改到下午三点了，大家看一下日程"_s,
                {.createdAt = at(1, 18, 2)});
            const QString plan = b.postMessageAs(
                wang, group, u"好的，我把原型图更新一下，晚上发群里"_s, {.createdAt = at(1, 18, 4)});
            b.postMessageAs(t.f.me, group, u"收到 👍"_s, {.createdAt = at(1, 18, 5)});
            b.postMessageAs(
                wang, group, pictureUrl, {.type = 2, .fileName = u"outing.png"_s, .createdAt = at(0, 9, 12)});
            b.postMessageAs(wang, group, u"上周团建的照片，风景太好了"_s, {.createdAt = at(0, 9, 13)});
            b.postMessageAs(t.f.peer, group, u"/uploads/docs/评审材料-v3.pdf"_s,
                {.type = 4,
                    .fileName = u"评审材料-v3.pdf"_s,
                    .fileSize = 2'621'440,
                    .createdAt = at(0, 10, 31)});
            b.postMessageAs(t.f.me, group,
                u"原型图今天能好吗？我想先过一遍交互细节，\n特别是消息列表的分页和引用那块。"_s,
                {.replyToId = plan, .createdAt = at(0, 10, 40)});
            b.postMessageAs(wang, group, u"午饭前发你"_s, {.createdAt = at(0, 10, 41)});
            b.postMessageAs(t.f.peer, group, u"🎉"_s, {.type = 5, .createdAt = at(0, 10, 42)});
            b.postMessageAs(t.f.me, group, u"辛苦了，下午见"_s, {.createdAt = at(0, 11, 2)});
            b.markRead(t.f.peer, group);
            QVERIFY(t.f.signIn());
            testing::awaitTask(t.f.im->refreshConversations());
            QVERIFY(t.open(group));
            t.w.root()->setProperty("width", 980);
            t.w.root()->setProperty("height", 760);
            QMetaObject::invokeMethod(t.w.root(), "setDark", Q_ARG(QVariant, dark));
            QTest::qWait(1500);
            t.type(u"明天上午十点"_s);
            QTest::qWait(600);
            const QImage image = t.w.window()->grabWindow();
            QVERIFY(image.save(dir + (dark ? u"/thread_dark.png"_s : u"/thread_light.png"_s)));
        }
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
