/*
 * Drives a signed-in ImProvider against a fake server and checks what its message lists, its
 * stored history and its requests become. A test puts messages straight into the provider's
 * session state or scripts the server's answers, awaits an operation, and then compares memory,
 * cache and request log. Answers have to be scripted before the operation starts, since its
 * requests go out while it is awaited. Most tests are tables: a _data function adds rows, and the
 * function of the same name fetches them by column name, so names and types must agree on both
 * sides.
 */
#include "support/provider_probe.h"
#include "message_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace fixture;

namespace {
const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");

// The id goes in as it stands, without percent-encoding. The recall and delete tests append their
// own suffix to this path.
QString messagesPath(const QString &chat)
{
    return QStringLiteral("/api/v1/conversations/") + chat + QStringLiteral("/messages");
}

// A cached or in-memory message as the tests place it.
Message local(const QString &chat, const QString &id, int time, const QString &content = QStringLiteral("x"))
{
    // The sender is the peer, so these count as received messages. A test that needs an own
    // message builds it with kMe instead.
    Message m;
    m.id = id;
    m.conversationId = chat;
    m.senderId = kPeer;
    m.content = content;
    m.createdAt = Clock::toLocal(at(time));
    return m;
}

// Ids and times rise together by one, so order by id and order by time agree. For example run(40,
// 50, 40) gives ids 40 to 89 at times 40 to 89.
QList<Msg> run(int first, int count, int timeBase)
{
    QList<Msg> out;
    for (int i = 0; i < count; ++i)
        out.append(Msg{msgId(first + i), timeBase + i});
    return out;
}
} // namespace

// Message histories: the newest page and older pages, sends of every kind, recall, deletion and the
// message cache, against the fake server.
class TstImProviderMessages : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> _s;
    // The one conversation that init() signs in with. Tests that need a second one use chatId(2)
    // or chatId(3), which are not in the chat list unless the test loads them.
    const QString _chat = chatId(1);

    // Valid only between init() and cleanup(), because _s is null outside them.
    ImProvider &im() { return *_s->im; }

private slots:
    // Qt Test runs this before each test function and again before each data row, so rows share no
    // messages, hidden ids or request log.
    void init()
    {
        _s = std::make_unique<Session>();
        _s->signIn({ConversationRow{_chat}});
    }
    // Destroys the session here and not at the next init(), where the new session would be built
    // before the assignment released the old one. Two sessions therefore never exist at once.
    void cleanup() { _s.reset(); }

    // Current list (ids with their marks) against a fetched page: what the list becomes, and whether
    // anything is shown anew.
    void newestPageMerge_data()
    {
        QTest::addColumn<QStringList>("current"); // "id@time", "older:" marks a paged-back message
        QTest::addColumn<QStringList>("fetched"); // "id@time" or "id@time=content"
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("changed");

        // x has the highest id but is used at time 2, so a row with it shows that position comes
        // from the time or the page and not from the id.
        const QString a = msgId(1), b = msgId(2), c = msgId(3), d = msgId(4), x = msgId(9);
        // a is older than the page and survives because it is marked as paged back. b is just as
        // absent from the page but has no mark, so it goes.
        QTest::newRow("older kept, cached dropped")
            << QStringList{"older:" + a + "@1", b + "@2", c + "@3"} << QStringList{c + "@3", d + "@4"}
            << QStringList{} << QStringList{a, c, d} << true;
        // The server does not know tmp-1, so its absence from the page says nothing about it. Its
        // time 5 puts it between 3 and 7.
        QTest::newRow("local-only survive in time order")
            << QStringList{"tmp-1@5"} << QStringList{c + "@3", d + "@7"} << QStringList{}
            << QStringList{c, "tmp-1", d} << true;
        // d is in the page but hidden on this computer, so only c enters the list.
        QTest::newRow("hidden fetched left out")
            << QStringList{} << QStringList{c + "@3", d + "@4"} << QStringList{d} << QStringList{c} << true;
        // Same length and same last id: only the whole sequence shows the change in the middle.
        QTest::newRow("change in the middle")
            << QStringList{a + "@1", b + "@2", c + "@3"} << QStringList{a + "@1", x + "@2", c + "@3"}
            << QStringList{} << QStringList{a, x, c} << true;
        // The held message stays while its status and counts are the same: it may carry detail that
        // a page does not, such as a red packet loaded here.
        QTest::newRow("content differs, same state")
            << QStringList{a + "@1", b + "@2"} << QStringList{a + "@1", b + "@2=edited"} << QStringList{}
            << QStringList{a, b} << false;
        QTest::newRow("same messages") << QStringList{a + "@1", b + "@2"} << QStringList{a + "@1", b + "@2"}
                                       << QStringList{} << QStringList{a, b} << false;
        // The second a adds nothing: three entries in the page become two messages.
        QTest::newRow("page repeats an id") << QStringList{} << QStringList{a + "@1", a + "@1", b + "@2"}
                                            << QStringList{} << QStringList{a, b} << true;
    }
    void newestPageMerge()
    {
        QFETCH(QStringList, current);
        QFETCH(QStringList, fetched);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, expected);
        QFETCH(bool, changed);

        QList<Message> list;
        // Taken by value, since the "older:" prefix is cut off the entry below.
        for (QString entry : current) {
            const bool older = entry.startsWith(QLatin1String("older:"));
            if (older) {
                // 6 is the length of "older:". What remains is "id@time", the same form as an
                // unmarked entry.
                entry.remove(0, 6);
                sessionOf(im()).messages.olderMessageIds[_chat].insert(entry.section('@', 0, 0));
            }
            list.append(local(_chat, entry.section('@', 0, 0), entry.section('@', 1).toInt(),
                QStringLiteral("text ") + entry.section('@', 0, 0).right(3)));
        }
        // Written straight into the session state, past the provider's own methods, so the list is
        // exactly what the row describes and no request is made for it.
        sessionOf(im()).messages.byChat.insert(_chat, list);
        for (const QString &h : hidden)
            sessionOf(im()).messages.hiddenMessageIds[_chat].insert(h);
        QList<Msg> answer;
        for (const QString &entry : fetched) {
            // For "id@2=edited", the part after '@' is "2=edited". The part of that before '='
            // gives the time 2, and the part after it gives the content "edited".
            Msg m{entry.section('@', 0, 0), entry.section('@', 1).section('=', 0, 0).toInt()};
            m.content = entry.contains('=') ? entry.section('=', 1) : QString();
            answer.append(m);
        }
        _s->answer(kGet, messagesPath(_chat), page(_chat, answer));
        // Lets work left over from the sign-in finish before the spy exists, so that its signals
        // are not counted as the refresh's.
        _s->settle();

        QSignalSpy spy(&im(), &ImProvider::changed);
        testing::awaitTask(im().refreshMessages(_chat));
        // A change signal may come after the task itself has finished. Without this wait, a late
        // one would be missed and the rows expecting no change could pass wrongly.
        _s->settle();
        QCOMPARE(ids(im().messagesForChat(_chat)), expected);
        // Only whether a signal came matters. The number of signals is left open.
        QCOMPARE(spy.count() > 0, changed);
        // Whatever the outcome, the cache holds what memory holds.
        QTRY_COMPARE(ids(_s->stored(_chat)), expected);
    }

    void failedFetchLeavesMemory_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        // The three rows fail at different depths: the whole answer, one entry of the list, and
        // one field within an entry.
        QTest::newRow("not a list") << QJsonValue(QJsonObject{});
        QTest::newRow("entry not an object") << QJsonValue(QJsonArray{1});
        // The type is a text here, while message types travel as numbers, as the bodies in the
        // send tests show.
        QTest::newRow("wrong kind inside") << QJsonValue(QJsonArray{QJsonObject{{"id", "1"}, {"type", "x"}}});
    }
    void failedFetchLeavesMemory()
    {
        QFETCH(QJsonValue, answer);
        // One message is held beforehand, so a list cleared or replaced by the bad answer would
        // show.
        sessionOf(im()).messages.byChat.insert(_chat, {local(_chat, msgId(1), 1)});
        _s->answer(kGet, messagesPath(_chat), answer);
        testing::awaitTask(im().refreshMessages(_chat));
        QCOMPARE(ids(im().messagesForChat(_chat)), QStringList{msgId(1)});
    }

    void olderPage_data()
    {
        // Entries are plain ids, without times. The test body gives them times by position.
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<int>("pageFirst"); // first id number of the page; 0: no page
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<QString>("before"); // the id sent; empty: no request

        // tmp-0 stands first in the list, yet the id sent is msgId(500), the oldest one the server
        // knows. A full page of 50 leaves the start of the history open.
        QTest::newRow("full page of new messages") << QStringList{"tmp-0", msgId(500), msgId(501)} << 100
                                                   << 50 << QStringList{} << 50 << false << msgId(500);
        // 7 is fewer than a full page of 50, so nothing older can follow and the start is reached.
        QTest::newRow("short page ends the history")
            << QStringList{msgId(500)} << 100 << 7 << QStringList{} << 7 << true << msgId(500);
        // The page is full but brings nothing new, so asking again would send the same id and get
        // the same page. Treating this as the start ends that loop.
        QTest::newRow("full page already known")
            << QStringList{msgId(100), msgId(500)} << 100 << 1 << QStringList{} << 0 << true << msgId(100);
        // A page of 50 from which this computer hides one still says that more history exists.
        QTest::newRow("full page with a hidden one")
            << QStringList{msgId(500)} << 100 << 50 << QStringList{msgId(120)} << 49 << false << msgId(500);
        // There is no server id to ask before, so no request goes out and the history counts as
        // being at its start.
        QTest::newRow("only local messages")
            << QStringList{"tmp-1", "tmp-2"} << 0 << 0 << QStringList{} << 0 << true << QString();
    }
    void olderPage()
    {
        QFETCH(QStringList, current);
        QFETCH(int, pageFirst);
        QFETCH(int, pageCount);
        QFETCH(QStringList, hidden);
        QFETCH(int, added);
        QFETCH(bool, atStart);
        QFETCH(QString, before);

        QList<Message> list;
        // Held messages get times from 1000 upwards and page messages from 10 upwards, so a page
        // of 50 ends at 59 and belongs wholly before them.
        for (int i = 0; i < current.size(); ++i)
            list.append(local(_chat, current[i], 1000 + i));
        sessionOf(im()).messages.byChat.insert(_chat, list);
        for (const QString &h : hidden)
            sessionOf(im()).messages.hiddenMessageIds[_chat].insert(h);
        if (pageFirst > 0) {
            // "full page already known" sends the one known message 50 times' worth: a page of 50
            // whose every id is in the list.
            QList<Msg> answer
                = pageCount == 1 ? QList<Msg>(50, Msg{msgId(pageFirst), 10}) : run(pageFirst, pageCount, 10);
            _s->answer(kGet, messagesPath(_chat), page(_chat, answer));
        }

        const auto result = testing::awaitTask(im().loadOlderMessages(_chat));
        // Counts messages that really entered the list, not the size of the page: 49 for the page
        // of 50 with one hidden, and 0 for the page already known.
        QCOMPARE(result.value->added, added);
        QCOMPARE(result.value->error, std::nullopt);
        QCOMPARE(sessionOf(im()).messages.historyAtStart.contains(_chat), atStart);
        // The count matters as much as the id: a second request for the same page would fail here
        // too.
        const auto requests = _s->server->requests(kGet, messagesPath(_chat));
        QCOMPARE(requests.size(), before.isEmpty() ? 0 : 1);
        if (!before.isEmpty())
            QCOMPARE(requests.first().queryItems.queryItemValue(QStringLiteral("before")), before);
        const QList<Message> after = im().messagesForChat(_chat);
        // Nothing held before may be lost. In the first row 3 held messages and 50 new ones make
        // 53.
        QCOMPARE(after.size(), list.size() + added);
        // The comparison is strict, so messages with equal times pass in either order.
        QVERIFY(std::is_sorted(after.cbegin(), after.cend(),
            [](const Message &l, const Message &r) { return l.createdAt < r.createdAt; }));
        // Only newly added messages get the paged-back mark that keeps them through a later
        // refresh. One that was already held does not get it from appearing in the page.
        QCOMPARE(sessionOf(im()).messages.olderMessageIds.value(_chat).size(), added);

        // Once at the start, nothing more is asked.
        if (atStart) {
            // Drops the first load's request from the log, so the check below sees only what the
            // second call sends.
            _s->server->clearLog();
            const auto again = testing::awaitTask(im().loadOlderMessages(_chat));
            QCOMPARE(again.value->added, 0);
            QVERIFY(_s->server->requests().isEmpty());
        }
    }

    void olderPageFailure_data()
    {
        // The server's own refusal text is passed on as it is. An answer that cannot be read has
        // no such text, so a general one takes its place.
        QTest::addColumn<bool>("serverText");
        QTest::newRow("server refuses") << true;
        QTest::newRow("malformed answer") << false;
    }
    void olderPageFailure()
    {
        QFETCH(bool, serverText);
        sessionOf(im()).messages.byChat.insert(_chat, {local(_chat, msgId(500), 1)});
        if (serverText)
            _s->refuse(kGet, messagesPath(_chat), QStringLiteral("没有权限"));
        else
            _s->answer(kGet, messagesPath(_chat), QJsonValue(QStringLiteral("oops")));
        const auto result = testing::awaitTask(im().loadOlderMessages(_chat));
        QCOMPARE(result.value->added, 0);
        QCOMPARE(result.value->error,
            serverText ? QStringLiteral("没有权限") : QStringLiteral("无法加载更早的消息"));
        // A failure must not count as the start of the history, or later calls would stop asking
        // and the older messages would stay out of reach.
        QVERIFY(!sessionOf(im()).messages.historyAtStart.contains(_chat));
    }

    void pagedBackMessagesSurviveTheNewestPage()
    {
        // 95 and 300 stand for messages left from the cache, without the paged-back mark. The
        // pages below bring 40 to 89, then 1 to 30, and at last the newest, 300 to 302.
        sessionOf(im()).messages.byChat.insert(_chat, {local(_chat, msgId(95), 95), local(_chat, msgId(300), 300)});
        _s->answer(kGet, messagesPath(_chat), page(_chat, run(40, 50, 40)));
        QCOMPARE(testing::awaitTask(im().loadOlderMessages(_chat)).value->added, 50);
        _s->answer(kGet, messagesPath(_chat), page(_chat, run(1, 30, 1)));
        QCOMPARE(testing::awaitTask(im().loadOlderMessages(_chat)).value->added, 30);
        const auto last = _s->server->last(kGet, messagesPath(_chat));
        // The second request asks before 40, the oldest id after the first page, and not before
        // 95, where the first one began.
        QCOMPARE(last->queryItems.queryItemValue(QStringLiteral("before")), msgId(40));

        _s->answer(kGet, messagesPath(_chat), page(_chat, run(300, 3, 300)));
        testing::awaitTask(im().refreshMessages(_chat));
        const QStringList now = ids(im().messagesForChat(_chat));
        // 30 and 50 paged back plus 3 from the newest page make 83. Message 300 was already held
        // and is in the page, and it counts once.
        QCOMPARE(now.size(), 30 + 50 + 3);
        QCOMPARE(now.first(), msgId(1));
        QCOMPARE(now.last(), msgId(302));
        // Cached, older than the newest page and never paged back: gone.
        QVERIFY(!now.contains(msgId(95)));
    }

    void cacheKeepsTheNewestFifty()
    {
        // 60 messages arrive, so the cut falls on the ten oldest and ids 11 to 60 stay in the
        // cache.
        _s->answer(kGet, messagesPath(_chat), page(_chat, run(1, 60, 1)));
        testing::awaitTask(im().refreshMessages(_chat));
        // Polled and not compared once, since the cache may be written after the refresh has
        // finished. The checks below rely on this wait.
        QTRY_COMPARE(_s->stored(_chat).size(), 50);
        QCOMPARE(_s->stored(_chat).first().id, msgId(11));
        QCOMPARE(_s->stored(_chat).last().id, msgId(60));
    }

    void sendText_data()
    {
        QTest::addColumn<QString>("text");
        // A QVariant tells three cases apart: invalid for no quote, an empty text for a quote
        // without an id, and a real id.
        QTest::addColumn<QVariant>("replyTo");
        QTest::addColumn<QString>("posted"); // empty: nothing sent
        QTest::addColumn<bool>("hasReply");
        QTest::newRow("trimmed") << QStringLiteral("  你好 \n") << QVariant() << QStringLiteral("你好")
                                 << false;
        QTest::newRow("blank sends nothing") << QStringLiteral(" \t ") << QVariant() << QString() << false;
        QTest::newRow("quote") << QStringLiteral("ok") << QVariant(msgId(3)) << QStringLiteral("ok") << true;
        // An empty id is treated like no quote: the message is still sent, but the field is left
        // out and not sent empty.
        QTest::newRow("empty quote left out")
            << QStringLiteral("ok") << QVariant(QString()) << QStringLiteral("ok") << false;
    }
    void sendText()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, replyTo);
        QFETCH(QString, posted);
        QFETCH(bool, hasReply);
        // Scripted for the blank row too, so that row passes because no request is made and not
        // because an answer is lacking.
        _s->answer(kPost, messagesPath(_chat), messageJson(_chat, Msg{msgId(70), 70, kMe, posted}));
        const std::optional<QString> quote
            = replyTo.isValid() ? std::optional(replyTo.toString()) : std::nullopt;
        const auto result = testing::awaitTask(im().sendMessage(_chat, text, quote));
        // The task's value is an optional error text, so nullopt means success. A blank text also
        // counts as success, though nothing is sent.
        QCOMPARE(*result.value, std::nullopt);
        const auto sent = _s->server->requests(kPost, messagesPath(_chat));
        if (posted.isEmpty()) {
            QVERIFY(sent.isEmpty());
            QVERIFY(im().messagesForChat(_chat).isEmpty());
            return;
        }
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().jsonObject();
        QCOMPARE(body.value("content").toString(), posted);
        // Checks the form of a version 4 UUID: the third group starts with 4 and the fourth with
        // 8, 9, a or b. Upper case letters or surrounding braces would not match.
        static const QRegularExpression uuid4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY2(uuid4.match(body.value("client_msg_id").toString()).hasMatch(),
            qPrintable(body.value("client_msg_id").toString()));
        QCOMPARE(body.contains("reply_to_id"), hasReply);
        // Plain text goes out without a type field. The other kinds tested below send a number for
        // it.
        QVERIFY(!body.contains("type"));
        if (hasReply)
            QCOMPARE(body.value("reply_to_id").toString(), replyTo.toString());
        // The list holds just the server's message under the server's id, so no temporary entry is
        // left beside it.
        QCOMPARE(ids(im().messagesForChat(_chat)), QStringList{msgId(70)});
        // The row in the chat list has to follow the send as well, not only the open conversation.
        QCOMPARE(_s->chat(_chat)->lastMessage->id, msgId(70));
        QTRY_COMPARE(ids(_s->stored(_chat)), QStringList{msgId(70)});
    }

    void sendFailure_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server text") << true << QStringLiteral("你已被禁言");
        QTest::newRow("malformed answer") << false << QStringLiteral("发送失败");
    }
    void sendFailure()
    {
        QFETCH(bool, refused);
        QFETCH(QString, expected);
        if (refused)
            _s->refuse(kPost, messagesPath(_chat), expected);
        else
            _s->answer(kPost, messagesPath(_chat), QJsonArray{});
        // In the malformed row the server accepts the request but answers with a list where a
        // message object is expected, which gives the general text.
        QCOMPARE(*testing::awaitTask(im().sendMessage(_chat, QStringLiteral("hi"))).value, expected);
        // A failed send leaves no entry behind, neither a temporary nor a failed one.
        QVERIFY(im().messagesForChat(_chat).isEmpty());
    }

    // The send answer and the socket's echo of the same message, in either order, give one message.
    void sendAndEchoGiveOneMessage_data()
    {
        QTest::addColumn<bool>("echoFirst");
        QTest::newRow("echo before the answer") << true;
        QTest::newRow("echo after the answer") << false;
    }
    void sendAndEchoGiveOneMessage()
    {
        QFETCH(bool, echoFirst);
        // The same object serves as the HTTP answer and inside the socket frame, so both carry the
        // same id. That id is what lets the two be recognised as one message.
        const QJsonObject sent = messageJson(_chat, Msg{msgId(80), 80, kMe, QStringLiteral("hi")});
        const QJsonObject echo{{"type", "message"}, {"message", sent}};
        // A plain pointer, so the handler can copy it. It stays valid because _s owns the server
        // until cleanup().
        FakeServer *server = _s->server.get();
        // With echoFirst the frame is pushed while the request is still open, and the answer is
        // held back for 150 ms so that the echo is handled first.
        server->on(kPost, messagesPath(_chat), [=](const FakeRequest &) {
            if (echoFirst)
                server->pushAll(frame(echo));
            return FakeReply::ok(sent).after(std::chrono::milliseconds(echoFirst ? 150 : 0));
        });
        QCOMPARE(*testing::awaitTask(im().sendMessage(_chat, QStringLiteral("hi"))).value, std::nullopt);
        // The send has been awaited by now, so its answer is already in the list when this echo
        // arrives.
        if (!echoFirst)
            _s->pushFrame(echo);
        _s->settle(150);
        QCOMPARE(ids(im().messagesForChat(_chat)), QStringList{msgId(80)});
        // The echo of an own message must not be taken for an incoming one, so it raises no unread
        // count and adds no notice.
        QCOMPARE(_s->chat(_chat)->unreadCount, 0);
        QVERIFY(sessionOf(im()).chats.incomingNoticeList.isEmpty());
    }

    void sendMedia_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileName");
        // What the upload endpoint answers. The address in it becomes the content of the message.
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("postedName");
        QTest::addColumn<qint64>("postedSize");

        const QJsonObject url{{"url", "/media/f1"}};
        // With no size from the server, the size is the number of bytes: "PNGDATA" has 7.
        QTest::newRow("picture from bytes")
            << true << QString() << QByteArray("PNGDATA") << QStringLiteral("a.png") << url << QVariant()
            << QString() << QStringLiteral("a.png") << qint64(7);
        // The spaces are trimmed, backslashes count as separators and the last part is kept. The
        // size given by the caller, 2048, wins over the 3 bytes of data.
        QTest::newRow("windows path name")
            << false << QString() << QByteArray("abc") << QStringLiteral(" C:\\docs\\report.pdf ") << url
            << QVariant(qint64(2048)) << QString() << QStringLiteral("report.pdf") << qint64(2048);
        // After the backslash becomes a slash, there is no last part behind it. The whole name is
        // kept, so it is not sent empty.
        QTest::newRow("name ending in a slash")
            << false << QString() << QByteArray("abc") << QStringLiteral("docs\\") << url << QVariant()
            << QString() << QStringLiteral("docs/") << qint64(3);
        // The server's name and size win over the caller's size of 5. The fraction is cut off and
        // not rounded: 99.7 gives 99.
        QTest::newRow("server's name and size")
            << false << QString() << QByteArray("abc") << QString()
            << QJsonObject{{"url", "/media/f1"}, {"file_name", "srv.bin"}, {"file_size", 99.7}}
            << QVariant(qint64(5)) << QString() << QStringLiteral("srv.bin") << qint64(99);
        // An upload that succeeds without a usable address still fails the send. An empty text and
        // a number are refused alike.
        QTest::newRow("no address") << false << QString() << QByteArray("abc") << QStringLiteral("a.txt")
                                    << QJsonObject{{"url", ""}} << QVariant() << QStringLiteral("上传失败")
                                    << QString() << qint64(0);
        QTest::newRow("address not a text")
            << true << QString() << QByteArray("abc") << QStringLiteral("a.png") << QJsonObject{{"url", 5}}
            << QVariant() << QStringLiteral("上传失败") << QString() << qint64(0);
        // Neither a path nor bytes are given, so there is nothing to upload.
        QTest::newRow("nothing to send")
            << true << QString() << QByteArray() << QStringLiteral("a.png") << url << QVariant()
            << QStringLiteral("请选择文件") << QString() << qint64(0);
    }
    void sendMedia()
    {
        QFETCH(bool, image);
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileName);
        QFETCH(QJsonObject, stored);
        QFETCH(QVariant, size);
        QFETCH(QString, error);
        QFETCH(QString, postedName);
        QFETCH(qint64, postedSize);
        const QString uploadPath
            = image ? QStringLiteral("/api/v1/upload/image") : QStringLiteral("/api/v1/upload/file");
        // The signing answer is empty, so the address, name and size have to come from the answer
        // at uploadPath.
        _s->answer(kPost, QStringLiteral("/api/v1/upload/sign"), QJsonObject{});
        _s->answer(kPost, uploadPath, stored);
        _s->answer(kPost, messagesPath(_chat), messageJson(_chat, Msg{msgId(90), 90, kMe, "/media/f1"}));
        // Only sendFile takes a size from the caller. An invalid QVariant becomes nullopt, which
        // leaves the size to the server or the bytes.
        const auto result = image ? testing::awaitTask(im().sendImage(_chat, path, bytes, fileName))
                                  : testing::awaitTask(im().sendFile(_chat, path, bytes, fileName,
                                      size.isValid() ? std::optional(size.toLongLong()) : std::nullopt));
        const auto posts = _s->server->requests(kPost, messagesPath(_chat));
        if (!error.isEmpty()) {
            QCOMPARE(*result.value, std::optional(error));
            // A failed upload must not be followed by a message, which would have no content to
            // point to.
            QVERIFY(posts.isEmpty());
            return;
        }
        QCOMPARE(*result.value, std::nullopt);
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = posts.first().jsonObject();
        // 2 is the code for a picture and 4 the one for a file. The upload endpoint has to change
        // along with it.
        QCOMPARE(body.value("type").toInt(), image ? 2 : 4);
        QCOMPARE(body.value("content").toString(), QStringLiteral("/media/f1"));
        QCOMPARE(body.value("file_name").toString(), postedName);
        QCOMPARE(body.value("file_size").toInteger(), postedSize);
        QVERIFY(!body.value("client_msg_id").toString().isEmpty());
        QCOMPARE(ids(im().messagesForChat(_chat)), QStringList{msgId(90)});
    }

    void voiceChecksBeforeUpload_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // 0 and 61 lie just outside the accepted range, whose upper limit of 60 the second text
        // names. The duration is checked first, so the file at this path need not exist.
        QTest::newRow("0 s") << 0 << QStringLiteral("/tmp/v.m4a") << QStringLiteral("录音太短");
        QTest::newRow("61 s") << 61 << QStringLiteral("/tmp/v.m4a") << QStringLiteral("语音不能超过 60 秒");
        QTest::newRow("no file") << 5 << QString() << QStringLiteral("录音失败");
    }
    void voiceChecksBeforeUpload()
    {
        QFETCH(int, seconds);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(*testing::awaitTask(im().sendVoice(_chat, path, seconds)).value, std::optional(expected));
        // Not even a signing request goes out, so a recording that cannot be sent costs no upload.
        QVERIFY(_s->server->requests().isEmpty());
    }

    void voiceSendsItsSeconds()
    {
        // The file is deleted when this object goes out of scope, so it has to live until the send
        // has been awaited.
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("voice");
        // The provider opens the file by name. Bytes still in this object's buffer would be
        // missing from what it reads.
        file.flush();
        _s->answer(kPost, QStringLiteral("/api/v1/upload/sign"), QJsonObject{});
        _s->answer(kPost, QStringLiteral("/api/v1/upload/file"), QJsonObject{{"url", "/media/v1"}});
        _s->answer(kPost, messagesPath(_chat), messageJson(_chat, Msg{msgId(91), 91, kMe, "/media/v1"}));
        QCOMPARE(*testing::awaitTask(im().sendVoice(_chat, file.fileName(), 12)).value, std::nullopt);
        const QJsonObject body = _s->server->last(kPost, messagesPath(_chat))->jsonObject();
        QCOMPARE(body.value("type").toInt(), 3);
        // For a voice message file_size carries the duration in seconds, 12, and not the 5 bytes
        // of the file.
        QCOMPARE(body.value("file_size").toInt(), 12);
        QVERIFY(!body.contains("file_name"));
    }

    void emoji()
    {
        _s->answer(kPost, messagesPath(_chat), messageJson(_chat, Msg{msgId(92), 92, kMe, "😀"}));
        // A blank emoji counts as success and sends nothing. This comes before the real send,
        // while the request log is still empty.
        QCOMPARE(*testing::awaitTask(im().sendEmoji(_chat, QStringLiteral("   "))).value, std::nullopt);
        QVERIFY(_s->server->requests().isEmpty());
        QCOMPARE(*testing::awaitTask(im().sendEmoji(_chat, QStringLiteral(" 😀 "))).value, std::nullopt);
        const QJsonObject body = _s->server->last(kPost, messagesPath(_chat))->jsonObject();
        QCOMPARE(body.value("type").toInt(), 5);
        QCOMPARE(body.value("content").toString(), QStringLiteral("😀"));
    }

    void forward_data()
    {
        // Codes as in the requests: 1 is text, 4 a file and 6 a red packet.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected"); // empty: sent
        QTest::newRow("red packet") << 6 << QStringLiteral("红包") << chatId(2)
                                    << QStringLiteral("不能转发红包");
        QTest::newRow("blank content")
            << 1 << QStringLiteral("  ") << chatId(2) << QStringLiteral("无法转发");
        // A missing target gets the same text as blank content. Both are found before any request
        // is made.
        QTest::newRow("no target") << 1 << QStringLiteral("hi") << QString() << QStringLiteral("无法转发");
        QTest::newRow("file keeps name and size")
            << 4 << QStringLiteral("/media/f") << chatId(2) << QString();
        QTest::newRow("quoted text drops the quote") << 1 << QStringLiteral("hi") << chatId(2) << QString();
    }
    void forward()
    {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        Message m = local(_chat, msgId(5), 5, content);
        m.type = wire::messageTypeFromCode(type);
        if (type == 4) {
            m.fileName = QStringLiteral("plan.pdf");
            m.fileSize = 4096;
        }
        // Set in every row, so the check for reply_to_id below covers files as well as text.
        m.reply = ReplyPreview{msgId(4), MessageType::text, QStringLiteral("quoted"), false};
        // The answer is set up for the target conversation, while the message itself comes from
        // _chat. A forward posted back to its source would find no answer here.
        _s->answer(kPost, messagesPath(chatId(2)), messageJson(chatId(2), Msg{msgId(93), 93, kMe, content}));
        const auto result = testing::awaitTask(im().forwardMessage(target, m));
        if (!expected.isEmpty()) {
            QCOMPARE(*result.value, std::optional(expected));
            QVERIFY(_s->server->requests().isEmpty());
            return;
        }
        QCOMPARE(*result.value, std::nullopt);
        // The upload endpoints are not scripted in this test: a forwarded file reuses its existing
        // address as content.
        const QJsonObject body = _s->server->last(kPost, messagesPath(chatId(2)))->jsonObject();
        QCOMPARE(body.value("type").toInt(), type);
        QCOMPARE(body.value("content").toString(), content);
        QVERIFY(!body.contains("reply_to_id"));
        QCOMPARE(body.contains("file_name"), type == 4);
        if (type == 4) {
            QCOMPARE(body.value("file_name").toString(), QStringLiteral("plan.pdf"));
            QCOMPARE(body.value("file_size").toInt(), 4096);
        }
        // The target was never loaded into the chat list, yet the forwarded message appears in its
        // history.
        QCOMPARE(ids(im().messagesForChat(chatId(2))), QStringList{msgId(93)});
    }

    void sendPermission_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("muteAll");
        QTest::addColumn<int>("myRole"); // 1 owner, 2 admin, 3 member
        QTest::addColumn<bool>("memberMuted");
        QTest::addColumn<bool>("canSend");
        // Both mutes are set here and neither counts, since the conversation is not a group.
        QTest::newRow("private") << false << true << 3 << true << true;
        QTest::newRow("member, mute all") << true << true << 3 << false << false;
        // The mute for all spares admins. The row above differs only in the role and is refused.
        QTest::newRow("admin, mute all") << true << true << 2 << false << true;
        // The owner is known by ownerId. The member entry below says plain member and muted, and
        // ownership outweighs it.
        QTest::newRow("owner, muted entry") << true << true << 1 << true << true;
        // A mute on one member works even when the group as a whole is not muted.
        QTest::newRow("member muted alone") << true << false << 3 << true << false;
        QTest::newRow("member") << true << false << 3 << false << true;
    }
    void sendPermission()
    {
        QFETCH(bool, group);
        QFETCH(bool, muteAll);
        QFETCH(int, myRole);
        QFETCH(bool, memberMuted);
        QFETCH(bool, canSend);
        const QString id = chatId(3);
        // The conversation has to be in the chat list with its group flag, which decides whether
        // the profile's mutes apply.
        _s->loadChats({ConversationRow{_chat}, ConversationRow{id, group}});
        GroupProfile profile;
        profile.ownerId = myRole == 1 ? kMe : kPeer;
        profile.muteAll = muteAll;
        // The list holds only the signed-in user, as the permission depends on that entry and the
        // group's own fields.
        profile.members = {GroupMember{
            kMe, myRole == 2 ? GroupMemberRole::admin : GroupMemberRole::member, QString(), memberMuted}};
        sessionOf(im()).groups.profiles.insert(id, profile);
        QCOMPARE(im().canSendMessage(id), canSend);
        // Rows that may send end here. The others go on to show that each kind of send below
        // applies the same rule and returns the same text.
        if (canSend)
            return;
        const QString refused = QStringLiteral("当前不能发送消息");
        QCOMPARE(*testing::awaitTask(im().sendEmoji(id, QStringLiteral("😀"))).value, refused);
        QCOMPARE(*testing::awaitTask(im().sendImage(id, QString(), "x", "a.png")).value, refused);
        QCOMPARE(*testing::awaitTask(im().sendFile(id, QString(), "x", "a.txt", 1)).value, refused);
        QCOMPARE(*testing::awaitTask(im().sendVoice(id, QStringLiteral("/tmp/v"), 3)).value, refused);
        QCOMPARE(*testing::awaitTask(im().forwardMessage(id, local(id, msgId(1), 1))).value, refused);
        // Only message posts are looked for, so this check by itself does not rule out an upload
        // request.
        QVERIFY(_s->server->requests(kPost, messagesPath(id)).isEmpty());
    }

    void recall_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }
    void recall()
    {
        QFETCH(bool, accepted);
        const QString target = msgId(2);
        // The recalled text is held in three places: the list, this quote and the last message of
        // the chat row. A recall has to deal with all of them.
        Message quoting = local(_chat, msgId(3), 3);
        quoting.reply = ReplyPreview{target, MessageType::text, QStringLiteral("secret"), false};
        sessionOf(im()).messages.byChat.insert(_chat, {local(_chat, msgId(1), 1), local(_chat, target, 2), quoting});
        // copyWith makes a copy of the row with only the last message changed, and the copy then
        // replaces the row in the list.
        sessionOf(im()).chats.list[0] = sessionOf(im()).chats.list[0].copyWith({.lastMessage = local(_chat, target, 2)});
        const QString path = messagesPath(_chat) + "/" + target + "/recall";
        if (accepted)
            _s->answer(kPost, path, QJsonValue());
        else
            _s->refuse(kPost, path, QStringLiteral("超过撤回时限"));
        const auto result = testing::awaitTask(im().recallMessage(_chat, target));
        if (!accepted) {
            QCOMPARE(*result.value, std::optional(QStringLiteral("超过撤回时限")));
            // A refused recall removes nothing, so the message goes only once the server has
            // agreed.
            QCOMPARE(im().messagesForChat(_chat).size(), 3);
            return;
        }
        QCOMPARE(*result.value, std::nullopt);
        // The path already names the message, so the body is an empty object.
        QCOMPARE(_s->server->last(kPost, path)->jsonObject(), QJsonObject());
        const QList<Message> now = im().messagesForChat(_chat);
        QCOMPARE(ids(now), (QStringList{msgId(1), msgId(3)}));
        // The quoting message stays and still has its reply, but the label says that the quoted
        // content is no longer visible, and the text itself is gone.
        QCOMPARE(now[1].reply->label(), QStringLiteral("引用内容已不可见"));
        QCOMPARE(now[1].reply->content, QString());
        QCOMPARE(_s->chat(_chat)->lastMessage->content, QStringLiteral("消息已撤回"));
        // The row keeps the id of the recalled message and only its text is replaced. It does not
        // fall back to the message before it.
        QCOMPARE(_s->chat(_chat)->lastMessage->id, target);
        // Not hidden: a later page that still holds it shows it again.
        QVERIFY(!im()._isHiddenMessage(_chat, target));
    }

    void deleteMessages_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("hidden");
        // For everyone, the message is hidden only after the server agrees. A refusal leaves the
        // list as it was.
        QTest::newRow("everyone") << QStringLiteral("everyone") << true << QVariant() << true;
        QTest::newRow("everyone refused")
            << QStringLiteral("everyone") << false << QVariant(QStringLiteral("不允许")) << false;
        QTest::newRow("self") << QStringLiteral("self") << true << QVariant() << true;
        // For oneself, the message disappears here whatever the server says. The refusal is still
        // reported, so error and removal come together in this row.
        QTest::newRow("self refused")
            << QStringLiteral("self") << false << QVariant(QStringLiteral("不允许")) << true;
    }
    void deleteMessages()
    {
        QFETCH(QString, scope);
        QFETCH(bool, accepted);
        QFETCH(QVariant, expected);
        QFETCH(bool, hidden);
        sessionOf(im()).messages.byChat.insert(_chat, {local(_chat, msgId(1), 1), local(_chat, msgId(2), 2)});
        const QString path = messagesPath(_chat) + "/delete";
        if (accepted)
            _s->answer(kPost, path, QJsonValue());
        else
            _s->refuse(kPost, path, QStringLiteral("不允许"));
        // The empty id is dropped from the request, and the body below names only msgId(2).
        const auto result = testing::awaitTask(im().deleteMessages(_chat, {msgId(2), QString()}, scope));
        QCOMPARE(*result.value, expected.isValid() ? std::optional(expected.toString()) : std::nullopt);
        const QJsonObject body = _s->server->last(kPost, path)->jsonObject();
        QCOMPARE(body.value("message_ids").toArray(), QJsonArray{msgId(2)});
        QCOMPARE(body.value("scope").toString(), scope);
        QCOMPARE(ids(im().messagesForChat(_chat)),
            hidden ? QStringList{msgId(1)} : (QStringList{msgId(1), msgId(2)}));
        QCOMPARE(im()._isHiddenMessage(_chat, msgId(2)), hidden);
        if (hidden) {
            // The hidden ids are stored under the user's id, so they outlast the session. The
            // refresh below then brings back a page with the deleted message in it.
            const auto stored = ChatHistoryStore::readAllHidden(kMe);
            QCOMPARE(stored.value(_chat), QSet<QString>{msgId(2)});
            // Hidden ids are never added again by a fetch.
            _s->answer(kGet, messagesPath(_chat), page(_chat, {Msg{msgId(1), 1}, Msg{msgId(2), 2}}));
            testing::awaitTask(im().refreshMessages(_chat));
            QCOMPARE(ids(im().messagesForChat(_chat)), QStringList{msgId(1)});
        }
    }

    // An id that cannot be a path segment ("." and ".." would be folded into another endpoint) fails
    // the operation with its own text; nothing escapes it and nothing is sent.
    void idsThatCannotBeSegments_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("error");
        // The second text is the error each operation must give. It differs by operation, so a
        // single shared message would not pass.
        const QList<QPair<const char *, const char *>> operations{{"delete for everyone", "删除失败"},
            {"delete for oneself", "同步删除失败"}, {"recall", "撤回失败"}, {"send", "发送失败"},
            {"red packet", "网络异常"}, {"claim", "网络异常"}, {"like", "网络异常"},
            {"remove payout account", "网络异常"}, {"delete friend", "无法连接服务器"}};
        for (const auto &[operation, error] : operations) {
            // Each operation runs with both ids, which gives 18 rows. The row name is formatted
            // from both, so a failure shows which pair it was.
            for (const char *id : {".", ".."})
                QTest::addRow("%s, id \"%s\"", operation, id) << QString(operation) << QString(id) << QString(error);
        }
    }
    void idsThatCannotBeSegments()
    {
        QFETCH(QString, operation);
        QFETCH(QString, id);
        QFETCH(QString, error);
        // Puts a red packet into a conversation with the same unusable id, so that the claim finds
        // a packet to work on and fails at the path and not earlier.
        Message packet = local(id, msgId(1), 1);
        packet.type = MessageType::redPacket;
        packet.redPacket = RedPacketData::bareReference(id);
        sessionOf(im()).messages.byChat.insert(id, {packet});
        testing::Outcome<std::optional<QString>> out;
        if (operation == "delete for everyone")
            out = testing::awaitTask(im().deleteMessages(id, {msgId(1)}, "everyone"));
        else if (operation == "delete for oneself")
            out = testing::awaitTask(im().deleteMessages(id, {msgId(1)}, "self"));
        else if (operation == "recall")
            out = testing::awaitTask(im().recallMessage(_chat, id));
        else if (operation == "send")
            out = testing::awaitTask(im().sendMessage(id, "你好"));
        else if (operation == "red packet")
            out = testing::awaitTask(im().sendRedPacket(id, 1.0, "t", 1, "大吉"));
        else if (operation == "like")
            out = testing::awaitTask(im().toggleMomentLike(id));
        else if (operation == "remove payout account")
            out = testing::awaitTask(im().removePayoutAccount(id));
        else if (operation == "delete friend")
            out = testing::awaitTask(im().deleteFriend(id));
        // Kept apart because a claim returns a result object with an error field, while the other
        // operations return the optional text itself.
        if (operation == "claim") {
            const auto claim = testing::awaitTask(im().claimRedPacket(id, msgId(1)));
            QVERIFY2(claim.succeeded(), qPrintable(claim.errorText()));
            QCOMPARE(claim.value->error, std::optional(error));
        } else {
            // Checks first that the task ended normally. Reading its value after an escaped
            // exception would hide the real cause.
            QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
            QCOMPARE(*out.value, std::optional(error));
        }
        // The log is checked without a path, so a request folded into some other endpoint would be
        // noticed too.
        QVERIFY(_s->server->requests().isEmpty());
    }

    void deleteWithoutIds()
    {
        // A list with nothing but an empty id counts as no selection. An empty conversation id
        // below gives the same text.
        QCOMPARE(*testing::awaitTask(im().deleteMessages(_chat, {QString()}, "self")).value,
            std::optional(QStringLiteral("请选择消息")));
        QCOMPARE(*testing::awaitTask(im().deleteMessages(QString(), {msgId(1)}, "everyone")).value,
            std::optional(QStringLiteral("请选择消息")));
        QVERIFY(_s->server->requests().isEmpty());
    }

    void hiddenIdsComeBackAtTheNextSignIn()
    {
        // Hides the message on this computer only, so no server answer has to be set up.
        im().deleteMessagesLocally(_chat, {msgId(7)});
        im().logout();
        // Memory is empty after the sign-out, so the id found after the next sign-in can only have
        // come from storage.
        QVERIFY(sessionOf(im()).messages.hiddenMessageIds.isEmpty());
        _s->signIn({ConversationRow{_chat}});
        QVERIFY(im()._isHiddenMessage(_chat, msgId(7)));
    }

    void signOutDropsMessageState()
    {
        // Three separate pieces of state are filled, as each could leak by itself. A start mark
        // left behind, for example, would keep the next session from asking for older messages.
        sessionOf(im()).messages.byChat.insert(_chat, {local(_chat, msgId(1), 1)});
        sessionOf(im()).messages.olderMessageIds[_chat].insert(msgId(1));
        sessionOf(im()).messages.historyAtStart.insert(_chat);
        im().logout();
        QVERIFY(sessionOf(im()).messages.byChat.isEmpty());
        QVERIFY(sessionOf(im()).messages.olderMessageIds.isEmpty());
        QVERIFY(sessionOf(im()).messages.historyAtStart.isEmpty());
    }

    // An answer that arrives after sign-out writes nothing into the next session.
    void lateAnswerAfterSignOut()
    {
        // The delay of 200 ms makes sure that the sign-out below comes before the answer.
        _s->server->on(kGet, messagesPath(_chat),
            FakeReply::ok(page(_chat, run(1, 3, 1))).after(std::chrono::milliseconds(200)));
        // Shared between this test and the capturing task, so the result has a place to go
        // whichever of them ends first.
        auto pending = std::make_shared<testing::Outcome<void>>();
        // Starts the refresh without waiting for it. awaitTask would return only after the answer,
        // too late to sign out in between.
        testing::detail::capture(im().refreshMessages(_chat), pending);
        im().logout();
        // Waits until the refresh has really ended. Without this, the check below would pass
        // simply because the answer had not come yet.
        QTRY_VERIFY(pending->finished);
        QVERIFY(sessionOf(im()).messages.byChat.isEmpty());
    }
};

// Provides an event loop, which the timers and the server need, without a display. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstImProviderMessages)
#include "tst_im_provider_messages.moc"
