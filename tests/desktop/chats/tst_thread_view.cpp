#include "mobile/models/bounded_text.h"
#include "mobile/screens/chat/conversation_view_model.h"
#include "mobile/widgets/im_provider_qml.h"
#include "support/conversation_fixture.h"
#include "support/qml_test_support.h"
#include "support/thread_harness.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::StringLiterals;

namespace {

// A signed-in provider, the QML window around one open conversation, and the helpers the cases share.
struct ThreadWindow {
    ConversationFixture f;
    QmlWindow w;

    bool open(const QString &chatId = {})
    {
        if (!f.im && !f.signIn())
            return false;
        ImProviderQml::install(f.im.get());
        return w.load(threadHarness(chatId.isEmpty() ? f.chat : chatId, "loadingIndicatorDelay: 100"), u"ThreadHarness.qml"_s);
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
    // Signs in, sends `text` as one's own and opens the conversation on it: the message's id once its
    // bubble shows, empty on a failure.
    QString openOnOwnMessage(const QString &text)
    {
        if (!f.signIn() || !testing::awaitTask(f.im->sendMessage(f.chat, text)).succeeded())
            return {};
        const QString id = f.im->messagesForChat(f.chat).last().id;
        if (!open() || !QTest::qWaitFor([&] { return bubbleBox(id) != nullptr; }))
            return {};
        return id;
    }
    // Right-clicks a message and picks an entry of its menu.
    bool menu(const QString &messageId, const QString &entry) const
    {
        QQuickItem *box = bubbleBox(messageId);
        if (!box)
            return false;
        // The middle of the part on screen: a tall bubble reaches beyond the window.
        const QRectF shown = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()))
                                 .intersected(QRectF(QPointF(0, 0), w.window()->size()));
        QTest::mouseClick(w.window(), Qt::RightButton, Qt::NoModifier, shown.center().toPoint());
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
    QString shownText(const QString &objectName) const { return w.textOf(objectName); }
    // Ids of the message rows the list holds, top to bottom.
    QStringList rowIds() const
    {
        QObject *rows = vm()->property("messages").value<QObject *>();
        QStringList ids;
        for (int i = 0; i < rows->property("messageCount").toInt(); ++i) {
            QString id;
            QMetaObject::invokeMethod(rows, "idAt", Q_RETURN_ARG(QString, id), Q_ARG(int, i));
            ids.append(id);
        }
        return ids;
    }
    // How far the list stands from its end (0 at the end).
    qreal distanceToEnd() const
    {
        QQuickItem *list = w.item(u"messageList"_s, false);
        return list->property("originY").toReal() + list->property("contentHeight").toReal()
            - list->height() - list->property("contentY").toReal();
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
        QTRY_COMPARE(t.shownText(u"threadEmpty"_s), u"暂无消息"_s);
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
        const QString id = t.openOnOwnMessage(u"说错了"_s);
        QVERIFY(!id.isEmpty());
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
        // The removed row's delegate goes on the next turn of the event loop, before the next frame.
        QTRY_VERIFY(!t.w.item(u"bubble_"_s + ids[0]));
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

    // Not a check either: with TAVRO_SHOT_DIR set, pictures of the states this view takes on opening
    // (the first page on its way, a text of megabytes cut short, a picture path from a message that is
    // not shown), light and dark.
    void stateScreenshots()
    {
        const QString dir = qEnvironmentVariable("TAVRO_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("TAVRO_SHOT_DIR not set");
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? u"_dark.png"_s : u"_light.png"_s;
            {
                ThreadWindow t;
                t.f.seed(3);
                QVERIFY(t.f.signIn());
                t.f.server.on(u"POST"_s, u"/api/v1/conversations/"_s + t.f.chat + u"/read"_s,
                    FakeReply::ok().after(std::chrono::milliseconds(3000)));
                QVERIFY(t.open());
                QMetaObject::invokeMethod(t.w.root(), "setDark", Q_ARG(QVariant, dark));
                QTRY_VERIFY(t.w.item(u"threadLoading"_s));
                QTest::qWait(300);
                QVERIFY(t.w.window()->grabWindow().save(dir + u"/thread_loading"_s + suffix));
            }
            {
                ThreadWindow t;
                QString huge;
                while (huge.size() < 200'000)
                    huge += u"很长的一段文字，Long text 😀 "_s;
                t.f.backend.postMessageAs(t.f.peer, t.f.chat, huge);
                t.f.backend.postMessageAs(t.f.peer, t.f.chat, u"/home/someone/Pictures/photo.png"_s, {.type = 2});
                QVERIFY(t.open());
                QMetaObject::invokeMethod(t.w.root(), "setDark", Q_ARG(QVariant, dark));
                QTRY_COMPARE(t.rows(), 2);
                QTest::qWait(800);
                QVERIFY(t.w.window()->grabWindow().save(dir + u"/thread_long_text"_s + suffix));
            }
        }
    }

    // A tap on a picture opens the viewer in the window's panel with the message's content unchanged; a
    // picture that cannot be shown here (never uploaded, missing) still opens it, and the viewer says so. Closing and tapping again opens it afresh.
    void pictureOpensTheViewer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        QTest::newRow("uploaded") << u"upload"_s << true;
        // A path another user sent names nothing this machine chose to show, even when it exists here.
        QTest::newRow("existing path from a peer") << u"local"_s << false;
        QTest::newRow("missing local file") << u"missing"_s << false;
    }
    void pictureOpensTheViewer()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        ThreadWindow t;
        QVERIFY(t.f.signIn());
        QImage png(8, 8, QImage::Format_RGB32);
        png.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        png.save(&buffer, "PNG");
        QTemporaryDir dir;
        QString content;
        if (kind == u"upload"_s) {
            content = t.f.backend.storeUpload(u"sunset.png"_s, bytes, true);
        } else {
            content = dir.filePath(u"sunset.png"_s);
            if (kind == u"local"_s)
                QVERIFY(png.save(content));
        }
        const QString id = t.f.backend.postMessageAs(t.f.peer, t.f.chat, content, {.type = 2});
        QVERIFY(t.open());
        QTRY_VERIFY(t.w.item(u"bubble_"_s + id));

        for (int round = 0; round < 2; ++round) {
            QQuickItem *picture = QmlWindow::find(t.w.item(u"bubble_"_s + id), u"pictureContent"_s, true);
            QVERIFY(picture);
            QVERIFY(!t.w.item(u"imageViewerScreen"_s));
            t.w.click(picture);
            QTRY_VERIFY(t.w.item(u"imageViewerScreen"_s));
            QQuickItem *viewer = t.w.item(u"imageViewerScreen"_s);
            QCOMPARE(viewer->property("source").toString(), content);
            if (shown) {
                QTRY_VERIFY(QmlWindow::find(viewer, u"viewerPicture"_s, true));
                QTRY_COMPARE(QmlWindow::find(viewer, u"viewerPicture"_s, true)->property("status").toInt(), 1);
            } else {
                QTRY_VERIFY(QmlWindow::find(viewer, u"viewerUnavailable"_s, true));
            }
            // It covers the window, with its back arrow, not a panel's first page.
            QCOMPARE(viewer->width(), t.w.window()->width());
            QQuickItem *back = QmlWindow::find(viewer, u"pageBarBack"_s, true);
            QVERIFY(back && back->isVisible());
            QVERIFY(t.w.settle()); // the push transition ends before the arrow takes clicks
            t.w.click(back);
            QTRY_VERIFY(!t.w.item(u"imageViewerScreen"_s));
            QTest::qWait(300);
        }
    }

    // Muted in a group: the composer gives way to "当前无法发送消息", and a quote chosen before stays.
    void mutedGroupHidesTheComposer()
    {
        ThreadWindow t;
        const QString group = t.f.backend.createGroup(t.f.peer, u"产品讨论群"_s, {t.f.me});
        const QString quoted = t.f.backend.postMessageAs(t.f.peer, group, u"周五开会"_s);
        QVERIFY(t.f.signIn());
        QVERIFY(testing::awaitTask(t.f.im->refreshConversations()).succeeded());
        QVERIFY(t.f.im->canSendMessage(group));
        QVERIFY(t.open(group));
        QTRY_VERIFY(t.bubbleBox(quoted));
        QVERIFY(t.w.item(u"composerField"_s));
        QVERIFY(!t.w.item(u"cannotSend"_s));
        QVERIFY(t.menu(quoted, u"quote"_s));
        QTRY_VERIFY(t.w.item(u"quoteBar"_s));

        t.f.backend.memberState(group, t.f.me)->groupMuted = true;
        QVERIFY(testing::awaitTask(t.f.im->refreshConversations()).succeeded());
        QVERIFY(!t.f.im->canSendMessage(group));
        QTRY_VERIFY(t.w.item(u"cannotSend"_s));
        QCOMPARE(t.shownText(u"cannotSend"_s), u"当前无法发送消息"_s);
        QVERIFY(!t.w.item(u"composerField"_s));
        QVERIFY(!t.w.item(u"sendButton"_s));
        QCOMPARE(t.shownText(u"quoteText"_s), u"周五开会"_s);
    }

    // An input method that is still composing owns Enter: nothing is sent until its text is committed.
    void enterWhileComposingDoesNotSend()
    {
        ThreadWindow t;
        QVERIFY(t.open());
        t.type(u"你"_s);
        QInputMethodEvent composing(u"hao"_s, {});
        QCoreApplication::sendEvent(t.w.window()->focusObject(), &composing);
        QCOMPARE(t.composer()->property("preeditText").toString(), u"hao"_s);
        t.w.key(Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(t.f.server.count(u"POST"_s, t.f.messagesPath()), 0);
        QCOMPARE(t.composerText(), u"你"_s);
        QCOMPARE(t.composer()->property("preeditText").toString(), u"hao"_s);

        t.commit(u"好"_s);
        QCOMPARE(t.composerText(), u"你好"_s);
        t.w.key(Qt::Key_Return);
        QTRY_COMPARE(t.serverMessages(t.f.chat).size(), 1);
        QCOMPARE(t.serverMessages(t.f.chat).first().content, u"你好"_s);
    }

    // A picked emoji goes in where the caret stood, the caret after it, and the panel stays open for
    // the next one. (The pick is handed over as the panel's cells hand it; where the popover stands on
    // screen is the popover's own concern.)
    void emojiGoesInAtTheCaret()
    {
        ThreadWindow t;
        QVERIFY(t.open());
        t.type(u"早上"_s);
        t.composer()->setProperty("cursorPosition", 1);
        t.w.click(t.w.item(u"emojiButton"_s));
        QTRY_VERIFY(t.w.item(u"emojiPanel"_s));
        auto pick = [&](const QString &emoji) {
            QMetaObject::invokeMethod(t.w.item(u"emojiPanel"_s), "pick", Q_ARG(QString, emoji));
        };
        pick(u"😀"_s); // two UTF-16 units
        QCOMPARE(t.composerText(), u"早😀上"_s);
        QCOMPARE(t.composer()->property("cursorPosition").toInt(), 3);
        QVERIFY(t.w.item(u"emojiPanel"_s));
        pick(u"❤️"_s);
        QCOMPARE(t.composerText(), u"早😀❤️上"_s);
        QCOMPARE(t.composer()->property("cursorPosition").toInt(), 5);
    }

    // A message's menu right-clicked while the emoji panel still fades out keeps the keyboard, so its
    // Escape closes it, instead of the panel handing the focus back to the composer under it.
    void menuRightAfterTheEmojiPanelKeepsTheKeyboard()
    {
        ThreadWindow t;
        const QString id = t.openOnOwnMessage(u"看这里"_s);
        QVERIFY(!id.isEmpty());
        for (int round = 0; round < 2; ++round) {
            t.w.click(t.w.item(u"emojiButton"_s));
            QTRY_VERIFY(t.w.item(u"emojiPanel"_s));
            QTest::qWait(250);
            t.w.key(Qt::Key_Escape);
            QQuickItem *box = t.bubbleBox(id);
            const QRectF shown = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
            QTest::mouseClick(t.w.window(), Qt::RightButton, Qt::NoModifier, shown.center().toPoint());
            QTRY_VERIFY(t.w.item(u"menu_copy"_s));
            QTest::qWait(400); // past the panel's fade
            QVERIFY(!t.composer()->hasActiveFocus());
            t.w.key(Qt::Key_Escape);
            QTRY_VERIFY(!t.w.item(u"menu_copy"_s));
        }
    }

    // The emoji button's tooltip does not stand over its own open popover, also when the pointer
    // leaves the button and comes back; with the popover closed it shows again.
    void emojiTooltipStaysAwayFromItsPopover()
    {
        // Controls follow the pointer as on a desktop with a mouse.
        QStyleHints *hints = QGuiApplication::styleHints();
        const bool hover = hints->useHoverEffects();
        hints->setUseHoverEffects(true);
        const auto restore = qScopeGuard([&] { hints->setUseHoverEffects(hover); });
        ThreadWindow t;
        QVERIFY(t.open());
        QQuickItem *button = t.w.item(u"emojiButton"_s);
        QObject *tip = QQmlProperty(button, u"ToolTip.toolTip"_s, qmlContext(button)).read().value<QObject *>();
        QVERIFY(tip);
        const QPoint onButton = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        const auto hoverAgain = [&] {
            QTest::mouseMove(t.w.window(), QPoint(onButton.x() + 200, onButton.y()));
            QTest::qWait(50);
            QTest::mouseMove(t.w.window(), onButton);
        };
        const auto tipShown = [&] { return tip->property("visible").toBool() && tip->property("text") == u"表情"_s; };
        t.w.click(button);
        QTRY_VERIFY(t.w.item(u"emojiPanel"_s));
        hoverAgain();
        QTest::qWait(900); // past the tooltip's delay
        QVERIFY(!tipShown());
        t.w.click(button);
        QTRY_VERIFY(!t.w.item(u"emojiPanel"_s));
        hoverAgain();
        QTRY_VERIFY(tipShown());
    }

    // Another account's typing reaches the open conversation: the typing row shows under the last
    // message, quietly (it has none of a message's values, no time among them), and goes again.
    void peerTypingShowsTheTypingRowQuietly()
    {
        ThreadWindow t;
        t.f.seed(2);
        QVERIFY(t.open());
        QTRY_COMPARE(t.rows(), 2);
        QTest::failOnWarning(QRegularExpression(u"Unable to assign"_s));
        const auto typing = [&](bool on) {
            t.f.server.pushAll(QJsonObject{{u"type"_s, u"typing"_s}, {u"conversation_id"_s, t.f.chat},
                {u"user_id"_s, t.f.peer}, {u"typing"_s, on}});
        };
        typing(true);
        QTRY_VERIFY(t.w.item(u"typingRow"_s));
        QCOMPARE(t.rows(), 3);
        QTest::qWait(100);
        typing(false);
        QTRY_COMPARE(t.rows(), 2);
        QTRY_VERIFY(!t.w.item(u"typingRow"_s));
    }

    // The draft put back into the composer is not the user typing: no report goes out for it.
    void restoredDraftSendsNoTypingReport()
    {
        ThreadWindow t;
        QVERIFY(t.f.signIn());
        t.f.im->saveDraft(t.f.chat, u"写了一半"_s);
        QVERIFY(t.open());
        QCOMPARE(t.composerText(), u"写了一半"_s);
        QCOMPARE(t.composer()->property("cursorPosition").toInt(), 4);
        // The view has opened the conversation and its first page is in.
        QTRY_VERIFY(t.vm()->property("emptyShown").toBool());
        QTest::qWait(100);
        QCOMPARE(typingFrames(t.f.server), QStringList());
        t.type(u"，"_s);
        QTRY_COMPARE(typingFrames(t.f.server), QStringList{u"on"_s});
    }

    // Until the first page has come the list is not declared empty; a slow one shows a spinner.
    void firstPageLoadingIsNotEmptiness()
    {
        ThreadWindow t;
        t.f.seed(3);
        QVERIFY(t.f.signIn());
        // Opening reports the conversation read before it fetches; a slow report holds the page back.
        t.f.server.on(u"POST"_s, u"/api/v1/conversations/"_s + t.f.chat + u"/read"_s,
            FakeReply::ok().after(std::chrono::milliseconds(800)));
        QVERIFY(t.open());
        QTRY_VERIFY(t.w.item(u"threadLoading"_s));
        QVERIFY(!t.w.item(u"threadEmpty"_s));
        QCOMPARE(t.rows(), 0);
        QTRY_COMPARE(t.rows(), 3);
        QVERIFY(!t.w.item(u"threadLoading"_s));
        QVERIFY(!t.w.item(u"threadEmpty"_s));
    }

    // The first opening on a fresh client (nothing cached) draws the end of the history from its first
    // frame with rows: no frame shows the top and then jumps.
    void opensAtTheEnd()
    {
        ThreadWindow t;
        t.f.seed(60);
        QVERIFY(t.f.signIn());
        QVERIFY(t.open());
        QList<qreal> framesWithRows;
        // Emitted on this thread for every frame, after the items were laid out and before the frame
        // is drawn from them.
        QObject::connect(t.w.window(), &QQuickWindow::afterAnimating, t.w.window(), [&] {
            if (t.rows() > 0)
                framesWithRows.append(t.distanceToEnd());
        });
        QTRY_COMPARE(t.rows(), 50);
        QTRY_VERIFY(!framesWithRows.isEmpty());
        for (qreal distance : std::as_const(framesWithRows))
            QVERIFY2(distance < 2, qPrintable(u"a frame %1 px from the end"_s.arg(distance)));
        QTRY_VERIFY(t.vm()->property("atEnd").toBool());
    }

    // In-conversation search: any letter case, only matching rows, no hint or down button meanwhile,
    // "没有找到" for nothing, and the whole list back when the field closes.
    void searchInConversation()
    {
        ThreadWindow t;
        t.f.backend.postMessageAs(t.f.peer, t.f.chat, u"Meeting at ten"_s);
        t.f.backend.postMessageAs(t.f.me, t.f.chat, u"ok"_s);
        t.f.backend.postMessageAs(t.f.peer, t.f.chat, u"the MEETING room changed"_s);
        QVERIFY(t.open());
        QTRY_COMPARE(t.rows(), 3);
        const QStringList all = t.rowIds();
        t.w.click(t.w.item(u"searchButton"_s));
        QQuickItem *field = t.w.item(u"threadSearchField"_s);
        QVERIFY(field);
        QCOMPARE(field->property("placeholderText").toString(), u"在当前会话中查找"_s);
        QVERIFY(!field->hasActiveFocus());
        QTRY_VERIFY(field->height() > 30);
        t.w.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        t.commit(u" meeting "_s);
        QTRY_COMPARE(t.rowIds(), (QStringList{all[0], all[2]}));
        QVERIFY(!t.w.item(u"newMessageHint"_s));
        QVERIFY(!t.w.item(u"downButton"_s));
        t.commit(u"x"_s);
        QTRY_COMPARE(t.shownText(u"threadEmpty"_s), u"没有找到"_s);
        t.w.click(t.w.item(u"searchButton"_s));
        QTRY_COMPARE(t.rowIds(), all);
        QVERIFY(!t.w.item(u"threadSearchField"_s));
        QCOMPARE(field->property("text").toString(), QString());
    }

    // A conversation removed while it is open leaves only "会话已不存在".
    void conversationGone()
    {
        ThreadWindow t;
        t.f.seed(2);
        QVERIFY(t.open());
        QTRY_COMPARE(t.rows(), 2);
        t.f.backend.removeConversation(t.f.chat);
        QTRY_COMPARE(t.shownText(u"threadGone"_s), u"会话已不存在"_s);
        QVERIFY(!t.w.item(u"composerField"_s));
        QVERIFY(!t.w.item(u"messageList"_s));
        QVERIFY(!t.w.item(u"threadTitle"_s));
    }

    // Forwarding with no other conversation to go to says so and sends nothing.
    void forwardWithoutTargets()
    {
        ThreadWindow t;
        const QString id = t.f.seed(1).first();
        QVERIFY(t.open());
        QTRY_VERIFY(t.bubbleBox(id));
        QVERIFY(t.menu(id, u"forward"_s));
        QTRY_COMPARE(t.shownText(u"noForwardTargets"_s), u"没有其他会话"_s);
        QTest::qWait(300);
        t.w.click(t.w.item(u"forwardCancel"_s));
        QTRY_VERIFY(!t.w.item(u"forwardDialog"_s));
        QCOMPARE(t.f.server.count(u"POST"_s, t.f.messagesPath()), 0);
    }

    // A text of megabytes opens at once: the bubble lays out only its beginning, while copying still
    // takes the whole text.
    void hugeTextOpensQuickly()
    {
        ThreadWindow t;
        const QString line = u"这是一条很长的消息，用来检查界面是否还能及时响应。Long text 123 😀\n"_s;
        // The sanitizer build only checks what is shown (its timing is not measured), and five
        // megabytes through its instrumented JSON and SQLite paths outlast the sign-in deadline.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
        constexpr qsizetype kHugeSize = 5'000'000;
#else
        constexpr qsizetype kHugeSize = 500'000;
#endif
        QString huge;
        huge.reserve(kHugeSize + line.size());
        while (huge.size() < kHugeSize)
            huge += line;
        const QString id = t.f.backend.postMessageAs(t.f.peer, t.f.chat, huge);
        QVERIFY(t.f.signIn());
        // The page is in memory, as after a live frame or an earlier fetch; what is timed is the view.
        testing::awaitTask(t.f.im->refreshMessages(t.f.chat));
        QCOMPARE(t.f.im->messagesForChat(t.f.chat).size(), 1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(t.open());
        QTRY_VERIFY(t.bubbleBox(id));
        QQuickItem *text = QmlWindow::find(t.w.item(u"bubble_"_s + id), u"messageText"_s, true);
        QVERIFY(text);
        QTRY_VERIFY(text->height() > 0);
        QVERIFY(QTest::qWaitForWindowExposed(t.w.window()));
        QSignalSpy frame(t.w.window(), &QQuickWindow::frameSwapped);
        t.w.window()->update();
        QVERIFY(frame.wait());
        const qint64 elapsed = clock.elapsed();
        const QString shown = text->property("text").toString();
        QVERIFY(shown.size() <= kShownTextLimit + 1);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(huge.startsWith(shown.chopped(1)));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
        QVERIFY2(elapsed < 1000, qPrintable(u"%1 ms to the first frame"_s.arg(elapsed)));
#else
        Q_UNUSED(elapsed);
#endif
        QVERIFY(t.menu(id, u"copy"_s));
        QTRY_COMPARE(QGuiApplication::clipboard()->text().size(), huge.size());
    }
};

QTEST_MAIN(TstThreadView)
#include "tst_thread_view.moc"
