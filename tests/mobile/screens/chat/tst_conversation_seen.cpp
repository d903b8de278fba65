// What the conversation view counts as seen: the unread-at-entry hint leaves its pending state only at
// the end of a first-unread jump, and the end is followed from the first messages on.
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
    // Neither the unread rows resting on screen at the end nor a reply ends the hint's pending state:
    // only the jump does, so unread messages that fit on screen still show their hint.
    void entryHintWaitsForItsJump_data()
    {
        QTest::addColumn<bool>("reply");
        QTest::newRow("unread rows on screen at the end") << false;
        QTest::newRow("after a reply") << true;
    }
    void entryHintWaitsForItsJump()
    {
        QFETCH(bool, reply);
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
        // The whole list is on screen: at its end and at its top at once.
        vm.scrolled(0, 0);
        if (reply) {
            vm.send(u"收到"_s);
            QTRY_COMPARE(f.backend.conversation(f.chat)->messages.size(), 5);
            QTRY_COMPARE(vm.messages()->messageCount(), 5);
        }
        QTest::qWait(50);
        QVERIFY(!vm.entryUnreadConsumed());
        QVERIFY(vm.hintShown());
        QVERIFY(vm.hintUp());
        QCOMPARE(vm.hintCount(), 2);

        QSignalSpy reveal(&vm, &ConversationViewModel::revealRequested);
        vm.hintTapped();
        QTRY_COMPARE(reveal.size(), 1);
        QVERIFY(vm.entryUnreadConsumed());
        QVERIFY(!vm.hintShown());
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
