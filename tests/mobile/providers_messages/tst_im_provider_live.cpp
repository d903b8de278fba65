/*
 * Drives ImProvider through its socket and checks the state, the message cache and the requests
 * that result. A fresh Session is made before each test; the test signs in, prepares state through
 * server answers or by writing it directly with sessionOf and keptOf, then pushes frames, calls
 * the socket handlers or drops the connection. Something that must happen is awaited with a QTRY
 * macro, while something that must not happen is checked after a fixed settle that outlasts the
 * delays involved. Those delays are static members of ImProvider, shared by all tests, so they are
 * set before the Session is made and restored after it is gone.
 */
#include "support/provider_probe.h"
#include "message_fixture.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include <limits>

using namespace fixture;

namespace {
const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kMePath = QStringLiteral("/api/v1/me");
const QString kChatsPath = QStringLiteral("/api/v1/conversations");

QString readPath(const QString &chat)
{
    return QStringLiteral("/api/v1/conversations/") + chat + QStringLiteral("/read");
}

QJsonObject messageFrame(const QString &chat, const Msg &m)
{
    return {{"type", "message"}, {"message", messageJson(chat, m)}};
}

// Builds a message for direct insertion into the state or the cache. Its time is converted to
// local, where messageJson writes the same moment as UTC text.
Message ownMessage(const QString &chat, const QString &id, int time, MessageStatus status)
{
    Message m;
    m.id = id;
    m.conversationId = chat;
    m.senderId = kMe;
    m.content = QStringLiteral("mine");
    m.status = status;
    m.createdAt = Clock::toLocal(at(time));
    return m;
}
} // namespace

// The socket, its reconnection and every live frame, against the fake server's pushed frames.
class TstImProviderLive : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> _s;
    const QString _chat = chatId(1);
    const QString _other = chatId(2);

    ImProvider &im() { return *_s->im; }

private slots:
    void init()
    {
        // The fixed waits in the tests are sized to these values: a settle of 300 ms, for example,
        // leaves room for a reconnect after 100 ms.
        ImProvider::reconnectDelay = std::chrono::milliseconds(100);
        ImProvider::typingExpiry = std::chrono::milliseconds(150);
        _s = std::make_unique<Session>();
    }
    void cleanup()
    {
        // The Session goes first, so no provider is alive while the delays change. syncInterval is
        // restored here and not in the one test that shortens it, because a failed check returns
        // early from that test.
        _s.reset();
        ImProvider::reconnectDelay = std::chrono::milliseconds(2000);
        ImProvider::typingExpiry = std::chrono::milliseconds(3000);
        ImProvider::syncInterval = std::chrono::milliseconds(4000);
    }

    void liveMessage_data()
    {
        QTest::addColumn<bool>("fromMe");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("viewing"); // "none", "this", "other"
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("archived");
        QTest::addColumn<int>("frames"); // the same frame, this many times
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("notices");
        QTest::addColumn<bool>("readReport");
        QTest::addColumn<bool>("listFetch");
        QTest::addColumn<bool>("unarchive");

        // Each row gives the situation first, up to the number of frames, and then the expected
        // outcome. A notice needs some other conversation on screen: here the count and the
        // notices both become 1.
        QTest::newRow("other conversation on screen")
            << false << true << "other" << false << false << 1 << 1 << 1 << false << false << false;
        // With no conversation on screen the message is still counted, but no notice is raised.
        QTest::newRow("nothing on screen: no notice")
            << false << true << "none" << false << false << 1 << 1 << 0 << false << false << false;
        QTest::newRow("on screen: read at once")
            << false << true << "this" << false << false << 1 << 0 << 0 << true << false << false;
        QTest::newRow("muted: counted, no notice")
            << false << true << "other" << true << false << 1 << 1 << 0 << false << false << false;
        // Archived is true and unarchive false: the user's own message leaves the conversation in
        // the archive, adds nothing to the count and raises no notice.
        QTest::newRow("own message from another device")
            << true << true << "other" << false << true << 1 << 0 << 0 << false << false << false;
        // The unread column is not compared in this row, because there is no listed conversation
        // to carry a count.
        QTest::newRow("not listed: fetch the list")
            << false << false << "other" << false << false << 1 << 0 << 0 << false << true << false;
        QTest::newRow("archived: taken out")
            << false << true << "other" << false << true << 1 << 1 << 1 << false << false << true;
        // Two equal frames add one each to the count, giving 2, while the message list and the
        // notices still hold msgId(10) once.
        QTest::newRow("repeated frame counts twice, one notice")
            << false << true << "other" << false << false << 2 << 2 << 1 << false << false << false;
    }
    void liveMessage()
    {
        QFETCH(bool, fromMe);
        QFETCH(bool, listed);
        QFETCH(QString, viewing);
        QFETCH(bool, muted);
        QFETCH(bool, archived);
        QFETCH(int, frames);
        QFETCH(int, unread);
        QFETCH(int, notices);
        QFETCH(bool, readReport);
        QFETCH(bool, listFetch);
        QFETCH(bool, unarchive);

        QList<ConversationRow> chats{ConversationRow{_other}};
        if (listed)
            chats.append(ConversationRow{_chat, false, muted, archived});
        _s->signIn(chats);
        // Both answers are registered in every row, whether the calls are expected or not; the
        // request counts at the end tell which were made.
        _s->answer(kPost, readPath(_chat), QJsonValue());
        _s->answer(kPut, QStringLiteral("/api/v1/conversations/") + _chat + "/settings", QJsonValue());
        if (viewing != QLatin1String("none"))
            im().setViewingChat(viewing == QLatin1String("this") ? _chat : _other);

        const Msg m{msgId(10), 10, fromMe ? kMe : kPeer, QStringLiteral("来了")};
        for (int i = 0; i < frames; ++i)
            _s->pushFrame(messageFrame(_chat, m));
        // This shows only that the first frame was applied. The settle after it gives a second
        // frame, a notice or a request time to turn up, so that an expected zero means something.
        QTRY_COMPARE(ids(im().messagesForChat(_chat)), QStringList{msgId(10)});
        _s->settle(100);

        if (listed) {
            QCOMPARE(_s->chat(_chat)->unreadCount, unread);
            QCOMPARE(_s->chat(_chat)->lastMessage->id, msgId(10));
            // An archived conversation stays archived unless the row expects it taken out: true
            // and not true gives false for the peer's message, true and not false gives true for
            // the own one.
            QCOMPARE(_s->chat(_chat)->isArchived, archived && !unarchive);
        }
        QCOMPARE(sessionOf(im()).chats.incomingNoticeList.size(), notices);
        if (notices) {
            QCOMPARE(sessionOf(im()).chats.incomingNoticeList.first().messageId, msgId(10));
            QCOMPARE(sessionOf(im()).chats.incomingNoticeList.first().conversationId, _chat);
            QCOMPARE(sessionOf(im()).chats.incomingNoticeList.first().preview, QStringLiteral("来了"));
        }
        QCOMPARE(_s->server->count(kPost, readPath(_chat)) > 0, readReport);
        // signIn emptied the log, so a list fetch counted here came after the sign-in and not from
        // it.
        QCOMPARE(_s->server->count(kGet, kChatsPath) > 0, listFetch);
        QCOMPARE(_s->server->count(kPut, QStringLiteral("/api/v1/conversations/") + _chat + "/settings") > 0,
            unarchive);
        // The frame's message reaches the cache whether it was new or not.
        QTRY_COMPARE(ids(_s->stored(_chat)), QStringList{msgId(10)});
    }

    // A fetch that brings someone else's messages into the conversation on screen (the refetch after a
    // reconnect, the poll) reports them read and clears the count, as a live message would; opening the
    // conversation reports once, not once more for its own fetch.
    void fetchedMessagesOnScreenAreRead_data()
    {
        QTest::addColumn<QString>("viewing"); // "this", "other"
        QTest::addColumn<int>("unread"); // the count a list fetch left before the fetch
        QTest::addColumn<QString>("brings"); // "peer", "mine", "hidden", "nothing"
        QTest::addColumn<bool>("opening");
        QTest::addColumn<int>("reports");
        QTest::newRow("from the peer") << "this" << 0 << "peer" << false << 1;
        QTest::newRow("from the peer, counted by a list fetch") << "this" << 3 << "peer" << false << 1;
        // A count left on screen is reason enough for a report, even when the fetch brings
        // nothing: 2 goes to 0 with one report.
        QTest::newRow("nothing new but a count on screen") << "this" << 2 << "nothing" << false << 1;
        QTest::newRow("only own messages") << "this" << 0 << "mine" << false << 0;
        QTest::newRow("only a hidden message") << "this" << 0 << "hidden" << false << 0;
        QTest::newRow("nothing new") << "this" << 0 << "nothing" << false << 0;
        // The conversation is not on screen, so the fetched message is stored but nothing is
        // reported and the count stays 3.
        QTest::newRow("another conversation on screen") << "other" << 3 << "peer" << false << 0;
        QTest::newRow("opening it") << "this" << 3 << "peer" << true << 1;
    }
    void fetchedMessagesOnScreenAreRead()
    {
        QFETCH(QString, viewing);
        QFETCH(int, unread);
        QFETCH(QString, brings);
        QFETCH(bool, opening);
        QFETCH(int, reports);
        _s->signIn({ConversationRow{_chat}, ConversationRow{_other}});
        _s->answer(kPost, readPath(_chat), QJsonValue());
        const QString messages
            = QStringLiteral("/api/v1/conversations/") + _chat + QStringLiteral("/messages");
        // This message is fetched once beforehand, so the second fetch differs from what is held
        // only by what the row brings.
        const Msg known{msgId(1), 10};
        _s->answer(kGet, messages, page(_chat, {known}));
        testing::awaitTask(im().refreshMessages(_chat));
        QCOMPARE(ids(im().messagesForChat(_chat)), QStringList{msgId(1)});

        QList<Msg> next{known};
        if (brings != QLatin1String("nothing"))
            next.append(Msg{msgId(2), 20, brings == QLatin1String("mine") ? kMe : kPeer});
        // The id is marked hidden before the page that contains it is fetched. The message comes
        // from the peer, yet it must not enter the list or cause a read report.
        if (brings == QLatin1String("hidden"))
            sessionOf(im()).messages.hiddenMessageIds.insert(_chat, {msgId(2)});
        _s->answer(kGet, messages, page(_chat, next));
        // The loop takes references, so it writes the count straight into the state; the server's
        // own list still says 0.
        for (Chat &c : sessionOf(im()).chats.list) {
            if (c.id == _chat)
                c.unreadCount = unread;
        }
        // The screen is chosen before the log is emptied, so requests logged up to then do not
        // count towards the reports.
        im().setViewingChat(viewing == QLatin1String("this") ? _chat : _other);
        _s->server->clearLog();

        testing::awaitTask(opening ? im().openChat(_chat) : im().refreshMessages(_chat));
        _s->settle(100);
        QCOMPARE(_s->server->count(kPost, readPath(_chat)), reports);
        QCOMPARE(_s->chat(_chat)->unreadCount, reports > 0 ? 0 : unread);
        // The condition groups as (peer or mine) ? 2 : 1, so a hidden message leaves the list at
        // one entry just as an empty fetch does.
        QCOMPARE(ids(im().messagesForChat(_chat)).size(),
            brings == QLatin1String("peer") || brings == QLatin1String("mine") ? 2 : 1);
    }

    // A count already at the top of the range is not pushed past it by a frame.
    void unreadAtTheTopStaysThere()
    {
        _s->signIn({ConversationRow{_chat}, ConversationRow{_other}});
        im().setViewingChat(_other);
        for (Chat &c : sessionOf(im()).chats.list) {
            if (c.id == _chat)
                c.unreadCount = std::numeric_limits<int>::max();
        }
        // One more would overflow a signed int, which is undefined behaviour. The message itself
        // must still arrive; only the count stands still.
        _s->pushFrame(messageFrame(_chat, Msg{msgId(10), 10}));
        QTRY_COMPARE(ids(im().messagesForChat(_chat)), QStringList{msgId(10)});
        QCOMPARE(_s->chat(_chat)->unreadCount, std::numeric_limits<int>::max());
    }

    // A list answer that left the server before a live message (the fetch at socket connect, the poll)
    // keeps neither its older count nor its older preview, whether it lands before or after the frame
    // in the open view; an answer sent after the message is taken as it is.
    void listAnswerOlderThanALiveMessage_data()
    {
        QTest::addColumn<bool>("sentBeforeFrame");
        QTest::addColumn<int>("serverUnread");
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("last");

        // The frame alone makes the count 1. Against a stale answer the larger count is expected,
        // so 0 from the server gives 1 and 3 gives 3, while the preview stays with the frame's
        // newer message in both rows.
        QTest::newRow("stale answer: the frame's count and preview stay") << true << 0 << 1 << msgId(10);
        QTest::newRow("stale answer with a higher count: the server's") << true << 3 << 3 << msgId(10);
        // The server answered knowing of the message, so its 0 replaces the frame's 1, and its
        // older preview is accepted too.
        QTest::newRow("answer sent after the frame: as it is") << false << 0 << 0 << msgId(5);
    }
    void listAnswerOlderThanALiveMessage()
    {
        QFETCH(bool, sentBeforeFrame);
        QFETCH(int, serverUnread);
        QFETCH(int, unread);
        QFETCH(QString, last);

        _s->signIn({ConversationRow{_chat}, ConversationRow{_other}});
        im().setViewingChat(_other);
        ConversationRow stale{_chat, false, false, false, serverUnread};
        stale.last = Msg{msgId(5), 5};
        QJsonArray list{chatJson(stale), chatJson(ConversationRow{_other})};
        // The delay of 150 ms keeps the fetch under way long enough for a frame to land between
        // the request and its answer.
        _s->server->on(kGet, kChatsPath, FakeReply::ok(list).after(std::chrono::milliseconds(150)));

        const Msg m{msgId(10), 10, kPeer, QStringLiteral("来了")};
        if (sentBeforeFrame) {
            fireAndForget(im().refreshConversations());
            // The request must have reached the server before the frame is pushed; otherwise the
            // frame could come first and the row would test the opposite order.
            QTRY_COMPARE(_s->server->count(kGet, kChatsPath), 1);
            _s->pushFrame(messageFrame(_chat, m));
        } else {
            _s->pushFrame(messageFrame(_chat, m));
            QTRY_COMPARE(ids(im().messagesForChat(_chat)), QStringList{msgId(10)});
            fireAndForget(im().refreshConversations());
        }
        QTRY_COMPARE(_s->server->count(kGet, kChatsPath), 1);
        // Outlasts the 150 ms delay, so the list answer has been applied when the checks run.
        _s->settle(300);

        QCOMPARE(_s->chat(_chat)->unreadCount, unread);
        QCOMPARE(_s->chat(_chat)->lastMessage->id, last);
    }

    // A message deleted on this computer never comes back and never raises a notice.
    void hiddenMessageIsIgnoredEntirely()
    {
        _s->signIn({ConversationRow{_chat}, ConversationRow{_other}});
        im().setViewingChat(_other);
        im().deleteMessagesLocally(_chat, {msgId(10)});
        _s->pushFrame(messageFrame(_chat, Msg{msgId(10), 10}));
        // Frames on one socket arrive in order, so once this one shows up the hidden one before it
        // has been dealt with. The count of 1 then belongs to msgId(11) alone.
        _s->pushFrame(messageFrame(_chat, Msg{msgId(11), 11}));
        QTRY_COMPARE(ids(im().messagesForChat(_chat)), QStringList{msgId(11)});
        QCOMPARE(_s->chat(_chat)->unreadCount, 1);
        QCOMPARE(sessionOf(im()).chats.incomingNoticeList.size(), 1);
        QCOMPARE(sessionOf(im()).chats.incomingNoticeList.first().messageId, msgId(11));
    }

    // Deleting for everyone withdraws the notice, removes the message and records its id as
    // hidden, so the same id is ignored if it comes again.
    void noticeOfADeletedMessageGoes()
    {
        _s->signIn({ConversationRow{_chat}, ConversationRow{_other}});
        im().setViewingChat(_other);
        _s->pushFrame(messageFrame(_chat, Msg{msgId(10), 10}));
        QTRY_COMPARE(sessionOf(im()).chats.incomingNoticeList.size(), 1);
        // A null and an empty text stand beside the real id; such entries must not keep the valid
        // one from being applied.
        _s->pushFrame({{"type", "message_deleted"}, {"conversation_id", _chat},
            {"message_ids", QJsonArray{msgId(10), QJsonValue(), ""}}, {"scope", "everyone"}});
        QTRY_VERIFY(sessionOf(im()).chats.incomingNoticeList.isEmpty());
        QVERIFY(im().messagesForChat(_chat).isEmpty());
        QVERIFY(im()._isHiddenMessage(_chat, msgId(10)));
        // A deletion for everyone also fetches the list.
        QTRY_VERIFY(_s->server->count(kGet, kChatsPath) > 0);
    }

    void typingExpiry_data()
    {
        QTest::addColumn<QList<int>>("sendsAt"); // ms after the first frame; negative: "typing" false
        QTest::addColumn<int>("checkAt");
        QTest::addColumn<bool>("typingThen");
        // Typing ends 150 ms after the last true frame, as set in init: a check at 300 ms finds it
        // over, one at 60 ms finds it still on.
        QTest::newRow("ends by itself") << QList<int>{0} << 300 << false;
        QTest::newRow("still typing before expiry") << QList<int>{0} << 60 << true;
        // The frame at 100 ms moves the end from 150 to 250 ms, so typing is still on at 200 ms;
        // without the extension it would be off by then.
        QTest::newRow("second frame extends it") << QList<int>{0, 100} << 200 << true;
        QTest::newRow("false ends it at once") << QList<int>{0, -40} << 60 << false;
    }
    void typingExpiry()
    {
        QFETCH(QList<int>, sendsAt);
        QFETCH(int, checkAt);
        QFETCH(bool, typingThen);
        _s->signIn({ConversationRow{_chat}});
        // All waits are measured against this one clock, so time spent pushing and checking a
        // frame does not add up over the row.
        QElapsedTimer clock;
        clock.start();
        for (int when : sendsAt) {
            while (clock.elapsed() < std::abs(when))
                QTest::qWait(5);
            _s->pushFrame(
                {{"type", "typing"}, {"conversation_id", _chat}, {"user_id", kPeer}, {"typing", when >= 0}});
            // After a second true frame this already holds and waits for nothing; what proves the
            // extension is the later check at checkAt.
            QTRY_COMPARE(_s->chat(_chat)->isTyping, when >= 0);
        }
        while (clock.elapsed() < checkAt)
            QTest::qWait(5);
        QCOMPARE(_s->chat(_chat)->isTyping, typingThen);
        QCOMPARE(sessionOf(im()).chats.typingUsers.contains(_chat), typingThen);
        // Whatever the row, typing must end with no further frame, and the timer's entry must be
        // removed from the map along with it.
        QTRY_VERIFY_WITH_TIMEOUT(!_s->chat(_chat)->isTyping, 1000);
        QVERIFY(sessionOf(im()).chats.typingTimers.empty());
    }

    void typingIgnored_data()
    {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("user");
        QTest::newRow("own typing") << chatId(1) << kMe;
        QTest::newRow("unlisted conversation") << chatId(9) << kPeer;
        QTest::newRow("no user") << chatId(1) << QString();
    }
    void typingIgnored()
    {
        QFETCH(QString, chat);
        QFETCH(QString, user);
        _s->signIn({ConversationRow{_chat}});
        // The handler is called directly and not through the socket, so its result can be checked
        // at once without waiting.
        im()._applyLiveTyping(chat, user, true);
        QVERIFY(!_s->chat(_chat)->isTyping);
        // For the unlisted conversation this is the telling check: _chat was never addressed, but
        // a timer started for chatId(9) would show here.
        QVERIFY(sessionOf(im()).chats.typingTimers.empty());
    }

    void typingFrameGoesOutOnlyOnTheOwnBackend_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("sent");
        QTest::newRow("local") << QStringLiteral("local") << true;
        QTest::newRow("tencent") << QStringLiteral("tencent") << false;
    }
    void typingFrameGoesOutOnlyOnTheOwnBackend()
    {
        QFETCH(QString, provider);
        QFETCH(bool, sent);
        _s->signIn({ConversationRow{_chat}}, QJsonObject{{"provider", provider}});
        // signIn does not wait for the socket when the credentials name a provider, so the wait is
        // done here for both rows.
        QTRY_VERIFY(im().socketUp());
        im().notifyTyping(_chat, true);
        const int socket = _s->server->sockets().first();
        if (sent) {
            QTRY_COMPARE(_s->server->framesFrom(socket).size(), 1);
            const QJsonObject f
                = QJsonDocument::fromJson(_s->server->framesFrom(socket).first().toUtf8()).object();
            // The whole object is compared, so an extra field would fail too. Unlike an incoming
            // typing frame, the outgoing one carries no user_id.
            QCOMPARE(f, (QJsonObject{{"type", "typing"}, {"conversation_id", _chat}, {"typing", true}}));
        } else {
            // That nothing is sent can only be seen by waiting a while and finding no frames.
            _s->settle(100);
            QVERIFY(_s->server->framesFrom(socket).isEmpty());
        }
    }

    // A read frame marks own messages read only in a private conversation, with receipts switched
    // on and a reader other than the user. For a group the frame leads to a fetch of the message
    // page instead.
    void readReceipt_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("receiptsOn");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("ownRead");
        QTest::addColumn<bool>("pageFetched");
        QTest::newRow("private") << false << true << kPeer << true << false;
        QTest::newRow("receipts off") << false << false << kPeer << false << false;
        QTest::newRow("own read elsewhere") << false << true << kMe << false << false;
        QTest::newRow("group fetches the page") << true << true << kPeer << false << true;
    }
    void readReceipt()
    {
        QFETCH(bool, group);
        QFETCH(bool, receiptsOn);
        QFETCH(QString, reader);
        QFETCH(bool, ownRead);
        QFETCH(bool, pageFetched);
        _s->signIn({ConversationRow{_chat, group}});
        // Set after the sign-in, so that nothing loaded during it can replace the value.
        keptOf(im()).settings.readReceiptsOn = receiptsOn;
        Message theirs = ownMessage(_chat, msgId(2), 2, MessageStatus::sent);
        theirs.senderId = kPeer;
        // The peer's message lies between two own ones with different statuses: both own ones must
        // become read, from sent and from delivered, while the one between them stays sent.
        sessionOf(im()).messages.byChat.insert(_chat,
            {ownMessage(_chat, msgId(1), 1, MessageStatus::sent), theirs,
                ownMessage(_chat, msgId(3), 3, MessageStatus::delivered)});
        const QString messages = QStringLiteral("/api/v1/conversations/") + _chat + "/messages";
        _s->answer(kGet, messages, QJsonArray{});
        _s->pushFrame({{"type", "read"}, {"conversation_id", _chat}, {"reader_id", reader}});
        _s->settle(150);
        const QList<Message> now = im().messagesForChat(_chat);
        QCOMPARE(_s->server->count(kGet, messages) > 0, pageFetched);
        // For a group the fetch is the expected result, and the statuses are not compared.
        if (pageFetched)
            return;
        QCOMPARE(now[0].status == MessageStatus::read, ownRead);
        QCOMPARE(now[2].status == MessageStatus::read, ownRead);
        QCOMPARE(now[1].status, MessageStatus::sent);
    }

    void presence_data()
    {
        QTest::addColumn<QJsonValue>("userId");
        QTest::addColumn<QJsonValue>("online");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("isOnline");
        // The frame carries the id as a JSON number, which has to match the user kept under the
        // text "42".
        QTest::newRow("numeric id online")
            << QJsonValue(42) << QJsonValue(true) << QStringLiteral("42") << true;
        // Only a real boolean true means online; the text "true" is taken as offline.
        QTest::newRow("text true is offline")
            << QJsonValue(42) << QJsonValue("true") << QStringLiteral("42") << false;
        QTest::newRow("own presence ignored") << QJsonValue(kMe) << QJsonValue(false) << kMe << false;
    }
    void presence()
    {
        QFETCH(QJsonValue, userId);
        QFETCH(QJsonValue, online);
        QFETCH(QString, id);
        QFETCH(bool, isOnline);
        _s->signIn({});
        User known;
        known.id = QStringLiteral("42");
        // The known user starts in the opposite state, so a frame that changed nothing would fail
        // the check in either direction.
        known.isOnline = !isOnline;
        sessionOf(im()).users.knownUsers.insert(known.id, known);
        // The id is in the online set from the start, so the offline row shows it being removed;
        // in the online row the change shows on the known user instead.
        sessionOf(im()).users.onlineIds.insert(QStringLiteral("42"));
        const QDateTime now = QDateTime::currentDateTime();
        // Holding the clock at one moment allows lastSeen to be compared for equality instead of
        // within a range.
        ScopedClock clock(now);
        _s->pushFrame({{"type", "presence"}, {"user_id", userId}, {"online", online}});
        _s->settle(100);
        if (id == kMe) {
            QVERIFY(!sessionOf(im()).users.onlineIds.contains(kMe));
            return;
        }
        QCOMPARE(sessionOf(im()).users.onlineIds.contains(id), isOnline);
        QCOMPARE(sessionOf(im()).users.knownUsers.value(id).isOnline, isOnline);
        if (!isOnline)
            QCOMPARE(sessionOf(im()).users.knownUsers.value(id).lastSeen, std::optional(now));
    }

    // Four unusable frames precede a good one on the same socket. Since they arrive in order, the
    // good message being the only one held shows that the others left nothing behind and did not
    // end the connection or the session.
    void framesThatAreNotObjectsAreIgnored()
    {
        _s->signIn({ConversationRow{_chat}});
        const QString good = frame(messageFrame(_chat, Msg{msgId(10), 10}));
        const int socket = _s->server->sockets().first();
        QVERIFY(_s->server->pushTo(socket, QStringLiteral("not json")));
        QVERIFY(_s->server->pushTo(socket, QStringLiteral("[1,2]")));
        QVERIFY(_s->server->pushTo(socket, QStringLiteral(R"({"type":"message","message":"text"})")));
        // This one is a proper object with an id and a conversation; only the message's type is
        // unusable, and the whole message must be dropped for it.
        QVERIFY(_s->server->pushTo(socket,
            QStringLiteral(R"({"type":"message","message":{"id":"1","conversation_id":")") + _chat
                + QStringLiteral(R"(","type":"bad"}})")));
        QVERIFY(_s->server->pushTo(socket, good));
        QTRY_COMPARE(ids(im().messagesForChat(_chat)), QStringList{msgId(10)});
        QVERIFY(im().signedIn());
    }

    // With another provider in the credentials the socket still connects, but a message frame on
    // it changes nothing, while "kicked" signs the user out and leaves a notice giving the reason.
    void otherBackendsApplyOnlyKicked()
    {
        _s->signIn({ConversationRow{_chat}}, QJsonObject{{"provider", "tencent"}});
        QTRY_VERIFY(im().socketUp());
        _s->pushFrame(messageFrame(_chat, Msg{msgId(10), 10}));
        _s->settle(100);
        QVERIFY(im().messagesForChat(_chat).isEmpty());
        _s->pushFrame({{"type", "kicked"}});
        QTRY_VERIFY(!im().signedIn());
        QCOMPARE(im().takeSessionNotice(), std::optional(QStringLiteral("账号已在其他设备登录")));
    }

    // Each per-conversation collection is filled first, so that finding it empty afterwards shows
    // the frame cleared it; the other conversation must remain listed.
    void conversationRemoved()
    {
        _s->signIn({ConversationRow{_chat}, ConversationRow{_other}});
        sessionOf(im()).messages.byChat.insert(_chat, {ownMessage(_chat, msgId(1), 1, MessageStatus::sent)});
        sessionOf(im()).messages.olderMessageIds[_chat].insert(msgId(1));
        sessionOf(im()).messages.historyAtStart.insert(_chat);
        sessionOf(im()).messages.hiddenMessageIds[_chat].insert(msgId(2));
        ChatHistoryStore::save(kMe, _chat, sessionOf(im()).messages.byChat.value(_chat));
        _s->pushFrame({{"type", "conversation_removed"}, {"conversation_id", _chat}});
        // Once the conversation has left the list, the collections in memory are checked without
        // further waiting, so they must be cleared in the same step. The cache may follow later
        // and gets a wait of its own.
        QTRY_VERIFY(!_s->chat(_chat));
        QVERIFY(_s->chat(_other));
        QVERIFY(!sessionOf(im()).messages.byChat.contains(_chat));
        QVERIFY(!sessionOf(im()).messages.olderMessageIds.contains(_chat));
        QVERIFY(!sessionOf(im()).messages.historyAtStart.contains(_chat));
        QVERIFY(!sessionOf(im()).messages.hiddenMessageIds.contains(_chat));
        QTRY_VERIFY(_s->stored(_chat).isEmpty());
    }

    // Frames that arrive together reach the message cache in one write, and what it holds afterwards is
    // what the frames said, merged into what was cached or held before.
    void burstOfFramesIsWrittenOnce_data()
    {
        QTest::addColumn<int>("cached"); // messages 1..n in the cache before
        QTest::addColumn<int>("held");   // own messages 1..n in memory before
        QTest::addColumn<QJsonArray>("frames");
        QTest::addColumn<QStringList>("stored");

        const auto range = [](int from, int to) {
            QStringList out;
            for (int n = from; n <= to; ++n)
                out.append(msgId(n));
            return out;
        };
        QJsonArray joining;
        for (int n = 4; n <= 8; ++n)
            joining.append(messageFrame(_chat, Msg{msgId(n), n}));
        // Messages 1 to 3 exist only in the cache and the frames bring 4 to 8. All eight must be
        // stored, so the write has to merge with the cache and not replace it.
        QTest::newRow("not opened: the frames join the cached history") << 3 << 0 << joining << range(1, 8);

        // Message 4 comes twice with different texts. The later text must be stored and the id
        // must appear once, giving 1 to 5.
        const QJsonArray repeated{messageFrame(_chat, Msg{msgId(4), 4}), messageFrame(_chat, Msg{msgId(5), 5}),
            messageFrame(_chat, Msg{msgId(4), 4, kPeer, QStringLiteral("改过")})};
        QTest::newRow("a repeated frame replaces its earlier copy") << 3 << 0 << repeated << range(1, 5);

        const QJsonArray withReceipt{messageFrame(_chat, Msg{msgId(61), 61}),
            QJsonObject{{"type", "read"}, {"conversation_id", _chat}, {"reader_id", kPeer}},
            messageFrame(_chat, Msg{msgId(62), 62})};
        // The 60 held messages and two frames make 62; the newest 50 are kept, so 1 to 12 fall
        // away and 13 to 62 remain. The read frame between them must not cause a second write.
        QTest::newRow("held history: its newest 50 with the frames") << 0 << 60 << withReceipt << range(13, 62);
    }
    void burstOfFramesIsWrittenOnce()
    {
        QFETCH(int, cached);
        QFETCH(int, held);
        QFETCH(QJsonArray, frames);
        QFETCH(QStringList, stored);

        _s->signIn({ConversationRow{_chat}, ConversationRow{_other}});
        im().setViewingChat(_other);
        QList<Message> before;
        // Each row sets only one of the two numbers, so the larger is the one in use.
        for (int n = 1; n <= std::max(cached, held); ++n)
            before.append(ownMessage(_chat, msgId(n), n, MessageStatus::sent));
        // Cached messages go to the store and not to memory, as for a conversation not opened yet;
        // held ones go to memory and not to the store.
        if (cached)
            ChatHistoryStore::save(kMe, _chat, before);
        if (held)
            sessionOf(im()).messages.byChat.insert(_chat, before);

        const qint64 writes = _s->kv.store().writeCount();
        // The frames are handed to the handler one after another without returning to the event
        // loop, which makes them a single burst.
        for (const QJsonValue &f : frames)
            im()._onSocketEvent(frame(f.toObject()));
        // Nothing may be written while the frames are being handled; the one write comes when
        // settle lets the event loop run.
        QCOMPARE(_s->kv.store().writeCount(), writes);
        _s->settle();
        QCOMPARE(_s->kv.store().writeCount() - writes, 1);

        const QList<Message> back = _s->stored(_chat);
        QCOMPARE(ids(back), stored);
        bool receipt = false;
        // A later insert for the same id replaces the earlier one, so this holds what the last
        // frame said about each message.
        QHash<QString, QString> lastSaid;
        for (const QJsonValue &f : frames) {
            const QJsonObject o = f.toObject();
            receipt = receipt || o.value("type") == "read";
            if (o.value("type") == "message")
                lastSaid.insert(o.value("message")["id"].toString(), o.value("message")["content"].toString());
        }
        for (const Message &m : back) {
            if (lastSaid.contains(m.id))
                QCOMPARE(m.content, lastSaid.value(m.id));
            // One receipt marks all own messages read, and that status must reach the cache in the
            // same write; without a receipt they stay sent.
            if (m.senderId == kMe)
                QCOMPARE(m.status, receipt ? MessageStatus::read : MessageStatus::sent);
        }
    }

    // Cache writes owed when the user signs out belong to that user: they land under their id or not
    // at all, never under the signed-out "me" nor under whoever signs in next, and never carry the
    // next user's history.
    void cacheWritesOwedAtSignOutStayWithTheirUser_data()
    {
        QTest::addColumn<bool>("nextUser");
        QTest::newRow("signed out") << false;
        QTest::newRow("another user in the same turn") << true;
    }
    void cacheWritesOwedAtSignOutStayWithTheirUser()
    {
        QFETCH(bool, nextUser);
        const QString other = QStringLiteral("u9");
        _s->signIn({ConversationRow{_chat}, ConversationRow{_other}});
        im().setViewingChat(_other);
        sessionOf(im()).messages.byChat.insert(_chat, {ownMessage(_chat, msgId(1), 1, MessageStatus::sent)});
        const qint64 writes = _s->kv.store().writeCount();

        // After these two frames a write is owed that carries the new message 2 and the read
        // status of message 1; the unchanged write count confirms that it is still outstanding.
        im()._onSocketEvent(frame(messageFrame(_chat, Msg{msgId(2), 2})));
        im()._onSocketEvent(frame({{"type", "read"}, {"conversation_id", _chat}, {"reader_id", kPeer}}));
        QCOMPARE(_s->kv.store().writeCount(), writes);
        im().logout();
        // The current id has already changed here, so a write that looked up the user only when it
        // ran would end up under "me".
        QCOMPARE(currentUserId(), QStringLiteral("me"));
        if (nextUser) {
            // The next sign-in is imitated by hand, because a real one would return to the event
            // loop. This way a write still owed would meet the other user's id and history.
            User b;
            b.id = other;
            sessionOf(im()).signedInUser = b;
            setCurrentUserId(other);
            sessionOf(im()).messages.byChat.insert(_chat, {ownMessage(_chat, msgId(7), 7, MessageStatus::sent)});
            ImProviderProbe::signedIn(im()) = true;
        }
        _s->settle();

        // The prefix finds cached conversations of any user, so a key under "me" or under the next
        // user would appear in this list.
        const QStringList keys = _s->kv.store().keysWithPrefix(QStringLiteral("chat_msgs_"));
        QCOMPARE(keys, QStringList{ChatHistoryStore::_key(kMe, _chat)});
        const QList<Message> back = _s->stored(_chat);
        // Message 7 of the next user must not be among these, and message 1 must carry the status
        // the receipt gave it just before the sign-out.
        QCOMPARE(ids(back), (QStringList{msgId(1), msgId(2)}));
        QCOMPARE(back.first().status, MessageStatus::read);
    }

    // These frames carry nothing but their type; for each of the three the client is expected to
    // fetch the conversation list again.
    void refreshFrames_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("conversation") << QStringLiteral("conversation");
        QTest::newRow("profile") << QStringLiteral("profile");
        QTest::newRow("friends") << QStringLiteral("friends");
    }
    void refreshFrames()
    {
        QFETCH(QString, type);
        _s->signIn({ConversationRow{_chat}});
        _s->pushFrame({{"type", type}});
        QTRY_VERIFY(_s->server->count(kGet, kChatsPath) > 0);
    }

    // ---- the socket ----

    void addressCarriesTheTokenEncoded()
    {
        // The token holds characters with a meaning of their own in a query, such as + and &,
        // besides a space and a letter outside ASCII.
        const QString token = QStringLiteral("a+b/c=d é&x");
        _s->signIn({}, {}, token);
        QCOMPARE(_s->server->socketToken(_s->server->sockets().first()), token);
        const QUrl address = ImProvider::_socketAddress(token);
        QCOMPARE(address.scheme(), QStringLiteral("ws"));
        QCOMPARE(address.path(), QStringLiteral("/api/v1/ws"));
        // Each special character must be percent-encoded, + as %2B and é as its two UTF-8 bytes
        // %C3%A9. Left bare, & would end the value early and + could be read as a space.
        QVERIFY(address.toString(QUrl::FullyEncoded).contains(QStringLiteral("a%2Bb%2Fc%3Dd%20%C3%A9%26x")));
    }

    void reconnectsAfterASessionCheck()
    {
        _s->signIn({ConversationRow{_chat}});
        const int connects = keptOf(im()).socketConnects;
        const int attempt = im().socketGeneration();
        // The session is checked before the socket is opened again. Fetches that the sign-in started
        // may still be arriving, so the order is taken at the moment the new socket connects.
        int checksBeforeConnect = -1;
        const QMetaObject::Connection seen = connect(_s->server.get(), &FakeServer::socketConnected, this,
            [&] { checksBeforeConnect = _s->server->count(kGet, kMePath); });
        // The lambda writes to a local variable, so the connection has to be cut before this
        // function returns, also when a failed check returns early.
        const auto forget = qScopeGuard([seen] { QObject::disconnect(seen); });
        _s->server->closeAll();
        // The drop has to be seen first; otherwise the wait for socketUp below could be met by the
        // old connection.
        QTRY_VERIFY(!im().socketUp());
        // The session check waits for the reconnect delay, so none has been made at the moment of
        // the drop.
        QCOMPARE(_s->server->count(kGet, kMePath), 0);
        QTRY_VERIFY(im().socketUp());
        // A value of 0 would mean the socket connected before the session check, and -1 that the
        // signal never came.
        QCOMPARE(checksBeforeConnect, 1);
        QCOMPARE(_s->server->count(kGet, kMePath), 1);
        QCOMPARE(keptOf(im()).socketConnects, connects + 1);
        QCOMPARE(im().socketGeneration(), attempt + 1);
        // The list is fetched again once the socket is back.
        QTRY_VERIFY(_s->server->count(kGet, kChatsPath) > 0);
    }

    // One drop reported twice (error and end), and reports of older attempts, reconnect once.
    void dropIsHandledOncePerAttempt()
    {
        _s->signIn({});
        const int attempt = im().socketGeneration();
        const int connects = keptOf(im()).socketConnects;
        // The number belongs to an older attempt, so the report must leave the current socket up.
        im()._onSocketDrop(attempt - 1);
        QVERIFY(im().socketUp());
        // The first report takes the socket down and the repeated one must find nothing left to
        // do; a second reconnect would show as connects + 2 below.
        im()._onSocketDrop(attempt);
        im()._onSocketDrop(attempt);
        QVERIFY(!im().socketUp());
        QTRY_VERIFY(im().socketUp());
        // Longer than the reconnect delay of 100 ms, so a second reconnect would have happened by
        // the time the counts are taken.
        _s->settle(300);
        QCOMPARE(_s->server->count(kGet, kMePath), 1);
        QCOMPARE(keptOf(im()).socketConnects, connects + 1);
        QCOMPARE(im().socketGeneration(), attempt + 1);
    }

    // During the session check before a reconnect, something else takes over the socket: the check's
    // end must leave it alone.
    void reconnectYieldsToWhatHappenedMeanwhile_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("another connection") << QStringLiteral("connect");
        QTest::newRow("sign-out") << QStringLiteral("logout");
        QTest::newRow("sign-out and sign-in") << QStringLiteral("relogin");
        QTest::newRow("kick answer") << QStringLiteral("kick");
    }
    void reconnectYieldsToWhatHappenedMeanwhile()
    {
        QFETCH(QString, meanwhile);
        _s->signIn({});
        const QJsonObject me{{"id", kMe}};
        // The answer to the session check is held back for 300 ms, which leaves time for the other
        // event to happen while the check is still open.
        _s->server->on(kGet, kMePath,
            meanwhile == QLatin1String("kick") ? FakeReply::fail(1, QStringLiteral("账号已在其他设备登录"))
                                                     .after(std::chrono::milliseconds(300))
                                               : FakeReply::ok(me).after(std::chrono::milliseconds(300)));
        _s->server->closeAll();
        // Waits until the check is under way, so that what follows falls inside it and not before
        // it.
        QTRY_COMPARE(_s->server->count(kGet, kMePath), 1);
        if (meanwhile == QLatin1String("connect")) {
            // Opens a socket directly, bypassing the check that is still waiting for its answer.
            im()._connectSocket();
            QTRY_VERIFY(im().socketUp());
        } else if (meanwhile != QLatin1String("kick")) {
            im().logout();
            if (meanwhile == QLatin1String("relogin")) {
                // Signing in again on the same Session registers the answers anew, /me without its
                // delay, and brings up a socket that the end of the old check must not touch.
                _s->signIn({});
            }
        }
        // Taken after the event, so any later change to these numbers would come from the check
        // ending.
        const int connects = keptOf(im()).socketConnects;
        const int attempt = im().socketGeneration();
        // Covers the 300 ms of the held-back answer and the reconnect delay, with time to spare.
        _s->settle(600);
        QCOMPARE(keptOf(im()).socketConnects, connects);
        // Only the sign-out that the kick answer starts may still retire the attempt.
        if (meanwhile != QLatin1String("kick"))
            QCOMPARE(im().socketGeneration(), attempt);
        const bool up = meanwhile == QLatin1String("connect") || meanwhile == QLatin1String("relogin");
        QCOMPARE(im().socketUp(), up);
        // The server must see exactly one connection where one is expected; a second one opened by
        // the old check would show here even though socketUp is true.
        QTRY_COMPARE(_s->server->sockets().size(), up ? 1 : 0);
        if (meanwhile == QLatin1String("kick"))
            QVERIFY(!im().signedIn());
    }

    // Timers stop while the computer sleeps, and the connection may die without a word; only the wall
    // clock tells. A tick that comes late by more than the gap gives the socket up and reconnects the
    // usual way, pending writes or not, without sending anything on it.
    void aLateTickReconnects_data()
    {
        QTest::addColumn<int>("jumpSecs");
        QTest::addColumn<bool>("pendingWrite");
        QTest::addColumn<bool>("reconnects");
        // The gap is 12 seconds and has to be exceeded: 13 reconnects and exactly 12 does not. A
        // clock set back by an hour makes the step negative, which is no gap either.
        QTest::newRow("slept") << 13 << false << true;
        QTest::newRow("slept, a write pending") << 13 << true << true;
        QTest::newRow("exactly the gap") << 12 << false << false;
        QTest::newRow("clock set back") << -3600 << false << false;
    }
    void aLateTickReconnects()
    {
        QFETCH(int, jumpSecs);
        QFETCH(bool, pendingWrite);
        QFETCH(bool, reconnects);
        const QDateTime start = at(0);
        // The clock is fixed and the interval shortened before the sign-in, so the ticks measure
        // from this moment and come every 30 ms.
        ScopedClock clock(start);
        ImProvider::syncInterval = std::chrono::milliseconds(30);
        _s->signIn({ConversationRow{_chat}});
        const int oldSocket = _s->server->sockets().value(0);
        const int attempt = im().socketGeneration();
        const int connects = keptOf(im()).socketConnects;
        // Set by hand to stand for a write that is not finished; it must not hold the reconnect
        // back.
        if (pendingWrite)
            keptOf(im()).pendingWrites = 1;
        // On-time ticks with the clock standing still change nothing.
        _s->settle(120);
        QCOMPARE(im().socketGeneration(), attempt);

        // Only the wall clock jumps while the timers run on, so the next tick sees 13 seconds gone
        // after about 30 ms, as it would after a sleep.
        Clock::setNow(start.addSecs(jumpSecs));
        if (!reconnects) {
            // Long enough for several ticks, none of which may touch the socket.
            _s->settle(200);
            QVERIFY(im().socketUp());
            QCOMPARE(im().socketGeneration(), attempt);
            QCOMPARE(_s->server->sockets(), QList<int>{oldSocket});
            return;
        }
        // The old connection must go down before the new one is awaited, otherwise the second wait
        // would be met by the old one.
        QTRY_VERIFY(!im().socketUp());
        QTRY_VERIFY(im().socketUp());
        QCOMPARE(keptOf(im()).socketConnects, connects + 1);
        QCOMPARE(im().socketGeneration(), attempt + 1);
        // The old connection was let go, not closed with a frame; the new one was preceded by a check.
        QVERIFY(_s->server->framesFrom(oldSocket).isEmpty());
        // The server may notice the end of the old connection a little later, hence the wait until
        // one socket is left.
        QTRY_COMPARE(_s->server->sockets().size(), 1);
        QVERIFY(_s->server->sockets().first() != oldSocket);
        QVERIFY(_s->server->count(kGet, kMePath) >= 1);
        // Later ticks measure from the late one: no second reconnect.
        _s->settle(150);
        QCOMPARE(im().socketGeneration(), attempt + 1);
    }

    // A sign-out closes the socket as well, but that must not count as a drop: after four times
    // the reconnect delay there is neither a session check nor a connection.
    void noReconnectAfterSignOut()
    {
        _s->signIn({});
        im().logout();
        _s->settle(400);
        QCOMPARE(_s->server->count(kGet, kMePath), 0);
        QVERIFY(_s->server->sockets().isEmpty());
        QVERIFY(!im().socketUp());
    }
};

// Runs the tests on a QCoreApplication, which gives them the event loop for timers and sockets
// without needing a display. The moc include below is required because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TstImProviderLive)
#include "tst_im_provider_live.moc"
