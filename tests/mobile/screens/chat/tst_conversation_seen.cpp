// What the conversation view counts as seen: the unread-at-entry hint goes once its first message has
// been on screen or the user has replied, and the end is followed from the first messages on.
#include "support/provider_probe.h"
#include "mobile/screens/chat/conversation_view_model.h"
#include "support/conversation_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

Message message(const QString &id, const QString &sender, int ageSecs)
{
    Message m;
    m.id = id;
    m.conversationId = u"c1"_s;
    m.senderId = sender;
    m.content = u"你好"_s;
    m.createdAt = QDateTime::currentDateTime().addSecs(-ageSecs);
    return m;
}

// A provider holding one conversation with six messages, the last `unread` of them unread; nobody is
// signed in but "1".
struct SixMessages {
    explicit SixMessages(int unread)
    {
        setCurrentUserId(u"1"_s);
        Chat c;
        c.id = u"c1"_s;
        c.title = u"会话"_s;
        c.memberIds = {u"2"_s};
        c.unreadCount = unread;
        sessionOf(im).chats.list = {c};
        for (int i = 0; i < 6; ++i)
            sessionOf(im).messages.byChat[u"c1"_s].append(message(u"m%1"_s.arg(i), u"2"_s, 600 - 60 * i));
    }
    ~SixMessages() { resetCurrentUserId(); }
    ImProvider im;
};

} // namespace

class TstConversationSeen : public QObject {
    Q_OBJECT

private slots:
    // Rows 0..5; with 3 unread the first of them is row 3.
    void entryHintGoesWhenItsFirstMessageIsShown_data()
    {
        QTest::addColumn<int>("topRow");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<bool>("consumed");
        QTest::newRow("first unread at the top") << 3 << false << true;
        QTest::newRow("older rows above it shown too") << 1 << false << true;
        QTest::newRow("only later rows shown") << 4 << false << false;
        QTest::newRow("no row") << -1 << false << false;
        QTest::newRow("while searching") << 0 << true << false;
    }
    void entryHintGoesWhenItsFirstMessageIsShown()
    {
        QFETCH(int, topRow);
        QFETCH(bool, searching);
        QFETCH(bool, consumed);
        SixMessages s(3);
        ConversationViewModel vm(&s.im, u"c1"_s);
        QVERIFY(vm.hintShown());
        if (searching)
            vm.setSearchQuery(u"你"_s);
        vm.topRowShown(topRow);
        QCOMPARE(vm.entryUnreadConsumed(), consumed);
        if (!searching)
            QCOMPARE(vm.hintShown(), !consumed);
    }

    // More unread than the list holds: the first of them is not there to be seen.
    void entryHintStaysWhileItsFirstMessageIsNotLoaded()
    {
        SixMessages s(9);
        ConversationViewModel vm(&s.im, u"c1"_s);
        vm.topRowShown(0);
        QVERIFY(vm.hintShown());
        QVERIFY(vm.hintUp());
    }

    void replyClearsTheEntryHint()
    {
        ConversationFixture f;
        f.seed(4);
        QVERIFY(f.signIn());
        for (Chat &c : sessionOf(f.im).chats.list) {
            if (c.id == f.chat)
                c = c.copyWith({.unreadCount = 2});
        }
        ConversationViewModel vm(f.im.get(), f.chat);
        vm.start();
        QTRY_COMPARE(vm.messages()->messageCount(), 4);
        QVERIFY(vm.hintShown());
        vm.send(u"收到"_s);
        QTRY_COMPARE(f.backend.conversation(f.chat)->messages.size(), 5);
        QTRY_VERIFY(!vm.hintShown());
        QVERIFY(vm.entryUnreadConsumed());
    }

    // The count of messages last looked at starts at 0, so the first notification that finds messages
    // shows the end at once (also for messages there at opening) rather than animating down from the
    // top; only what comes after it is followed.
    void firstMessagesJumpToTheEnd()
    {
        SixMessages s(0);
        ConversationViewModel vm(&s.im, u"c1"_s);
        QSignalSpy follow(&vm, &ConversationViewModel::followEndRequested);
        QSignalSpy toEnd(&vm, &ConversationViewModel::scrollToEndRequested);
        s.im._notify();
        QTRY_COMPARE(toEnd.size(), 1);
        QCOMPARE(toEnd.first().first().toBool(), true);
        // Nothing new: nothing to follow.
        s.im._notify();
        QTest::qWait(20);
        QCOMPARE(follow.size(), 0);
        sessionOf(s.im).messages.byChat[u"c1"_s].append(message(u"m6"_s, u"2"_s, 1));
        s.im._notify();
        QTRY_COMPARE(follow.size(), 1);
        QCOMPARE(toEnd.size(), 1);
    }
};

QTEST_MAIN(TstConversationSeen)
#include "tst_conversation_seen.moc"
