/*
 * Tests how the provider keeps its conversation list and what hangs on it: notices, background
 * writes, opening, search, drafts and derived labels. A typical case seeds session state directly,
 * scripts the server's answers, calls the provider, and then checks both the state and the
 * requests that went out. Work the provider finishes in the background is awaited with QTRY
 * macros, while the absence of a request is checked after a short wait. Static intervals on
 * ImProvider outlive a single case, so a case that shortens one depends on it being put back.
 */
#include "support/provider_probe.h"
#include "mobile/core/io/chat_history_store.h"
#include "mobile/models/clock.h"
#include "provider_fixture.h"

#include <QSignalSpy>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {
// The minute is an offset from 10:00 UTC, so 5 gives 10:05. Cases that depend on which message is
// newer pass different offsets.
Message message(const QString &id, const QString &chatId, const QString &sender, const QString &content,
    qint64 minute = 0)
{
    Message m;
    m.id = id;
    m.conversationId = chatId;
    m.senderId = sender;
    m.content = content;
    m.createdAt = QDateTime::fromString(u"2026-01-01T10:00:00Z"_s, Qt::ISODate).addSecs(minute * 60);
    return m;
}

// Keeps the list's order, so comparing the result checks the order of conversations as well as
// which ones are present.
QStringList idsOf(const QList<Chat> &chats)
{
    QStringList ids;
    for (const Chat &c : chats)
        ids.append(c.id);
    return ids;
}
} // namespace

// Qt Test runs each private slot as a case and takes its rows from the slot of the same name
// ending in _data. init and cleanup run around every row, so each row gets a fresh server and
// provider.
class TstImChats : public QObject {
    Q_OBJECT
    ProviderFixture f;

    // A list answer in which conversation A (hexId(1)) ends with the given last message.
    void serveList(const QJsonArray &list)
    {
        f.ok(u"GET"_s, u"/api/v1/conversations"_s, list);
        // A successful list fetch is followed by a presence request, so that needs an answer too.
        // The empty array reports nobody online.
        f.ok(u"GET"_s, u"/api/v1/presence"_s, QJsonArray{});
    }
    // Runs the event loop until the refresh ends. The result is nullopt on success and the text of
    // the error otherwise.
    std::optional<QString> fetch() { return QCoro::waitFor(f.im->pullRefreshConversations()); }

private slots:
    void init()
    {
        f.setUp();
        // This value is static and survives the provider, so it is set again for each case; the
        // notice expiry case lowers it to 300 ms.
        ImProvider::noticeLifetime = std::chrono::milliseconds(8000);
    }
    void cleanup() { f.tearDown(); }

    // ---- fetching the list ----

    void fetchReplacesLocalStateButKeepsTyping()
    {
        // The old list holds one conversation the server still knows, with local flags set, and
        // one it no longer lists. User 12 is already known under a real name, to show that a peer
        // entry does not overwrite it.
        f.actAs(u"7"_s);
        Chat a = chat(hexId(1), u"旧"_s);
        a.isTyping = true;
        a.unreadCount = 9;
        a.isPinned = true;
        Chat gone = chat(hexId(9), u"没了"_s, ChatType::group);
        sessionOf(f.im).chats.list = {a, gone};
        sessionOf(f.im).groups.profiles.insert(hexId(9), GroupProfile{});
        sessionOf(f.im).users.knownUsers.insert(u"12"_s, person(u"12"_s, u"真名"_s));
        serveList(
            {chatJson(hexId(2), u"群聊"_s,
                 {{u"type"_s, 2},
                     {u"group"_s,
                         QJsonObject{{u"owner_id"_s, u"11"_s},
                             {u"members"_s,
                                 QJsonArray{QJsonObject{{u"user_id"_s, 11}, {u"display_name"_s, u"成员甲"_s}},
                                     QJsonObject{{u"user_id"_s, u"7"_s}}}}}}}),
                chatJson(hexId(1), u"新"_s, {{u"peer_user_id"_s, 11}, {u"avatar_color"_s, u"#112233"_s}}),
                chatJson(hexId(3), u"李"_s, {{u"peer_user_id"_s, u"12"_s}})});

        QCOMPARE(fetch(), std::nullopt);
        // The list takes the order of the answer, here 2, 1, 3, and conversation 9 is dropped
        // because the answer does not name it.
        QCOMPARE(idsOf(f.im->chats()), (QStringList{hexId(2), hexId(1), hexId(3)}));
        const Chat fetched = *f.im->chatById(hexId(1));
        // Typing is not part of the list answer, so the refresh carries it over from the old
        // entry. The unread count and the pin come from the server: the answer has neither field,
        // so the local 9 and true become 0 and false.
        QVERIFY(fetched.isTyping);
        QCOMPARE(fetched.unreadCount, 0);
        QVERIFY(!fetched.isPinned);
        QCOMPARE(fetched.title, u"新"_s);
        // The group profile of a conversation that is gone goes with it.
        QCOMPARE(sessionOf(f.im).groups.profiles.keys(), QList<QString>{hexId(2)});
        // The owner id arrives as a string while some user ids arrive as numbers; both forms end
        // up as string ids in the state.
        QCOMPARE(f.im->groupProfileFor(hexId(2))->ownerId, u"11"_s);
        // The member entry came first; the peer placeholder does not replace it.
        QCOMPARE(sessionOf(f.im).users.knownUsers.value(u"11"_s).nickname, u"成员甲"_s);
        // The signed-in user is among the group's members but gets no entry in the user directory.
        QVERIFY(!sessionOf(f.im).users.knownUsers.contains(u"7"_s));
        QCOMPARE(sessionOf(f.im).users.knownUsers.value(u"12"_s).nickname, u"真名"_s);
        QCOMPARE(f.count(u"GET"_s, u"/api/v1/presence"_s), 1);
    }

    // A group member entry with a name replaces the presence step's stand-in ("用户" and the id),
    // keeping what presence knew; a real directory entry is never replaced by a member entry.
    void aNamedMemberReplacesAPresencePlaceholder()
    {
        // Users 11 and 13 start as presence placeholders and user 12 as a real entry. The members
        // then offer a name for 11, a different name for 12 and a blank for 13, one case for each
        // rule.
        f.actAs(u"7"_s);
        const QDateTime seen = QDateTime::fromString(u"2026-01-01T09:00:00Z"_s, Qt::ISODate);
        sessionOf(f.im).users.knownUsers.insert(u"11"_s, User::presencePlaceholder(u"11"_s, seen));
        sessionOf(f.im).users.knownUsers.insert(u"12"_s, person(u"12"_s, u"真名"_s));
        sessionOf(f.im).users.knownUsers.insert(u"13"_s, User::presencePlaceholder(u"13"_s, seen));
        serveList({chatJson(hexId(2), u"群聊"_s,
            {{u"type"_s, 2},
                {u"group"_s,
                    QJsonObject{{u"owner_id"_s, u"11"_s},
                        {u"members"_s,
                            QJsonArray{QJsonObject{{u"user_id"_s, 11}, {u"display_name"_s, u"成员甲"_s}},
                                QJsonObject{{u"user_id"_s, u"12"_s}, {u"display_name"_s, u"别名"_s}},
                                QJsonObject{{u"user_id"_s, u"13"_s}, {u"display_name"_s, u" "_s}}}}}}})});
        QCOMPARE(fetch(), std::nullopt);
        const User named = sessionOf(f.im).users.knownUsers.value(u"11"_s);
        QCOMPARE(named.nickname, u"成员甲"_s);
        // The name was merged into the placeholder: the time from the presence step is still
        // there.
        QCOMPARE(named.lastSeen, std::optional(seen));
        QCOMPARE(sessionOf(f.im).users.knownUsers.value(u"12"_s).nickname, u"真名"_s);
        // A member entry without a name has nothing better to offer.
        QCOMPARE(sessionOf(f.im).users.knownUsers.value(u"13"_s).nickname, u"用户13"_s);
    }

    // Deleting the last message of a conversation whose history is not in memory: the preview, time and
    // place stay (nothing held here could replace them), and the next fetch, which brings an older
    // message back to the end, raises no notice for it.
    void deletingWithoutTheHistoryKeepsThePreview()
    {
        // No history is put into byChat, so after the deletion there is no older message to fall
        // back on. The conversations are seeded as b, a, which makes the later order a result of
        // sorting and not of the seed.
        f.actAs(u"7"_s);
        Chat a = chat(hexId(1), u"甲"_s);
        a.lastMessage = message(hexId(55), hexId(1), u"11"_s, u"最新"_s, 5);
        Chat b = chat(hexId(2), u"乙"_s);
        b.lastMessage = message(hexId(44), hexId(2), u"12"_s, u"较早"_s, 3);
        sessionOf(f.im).chats.list = {b, a};
        // With another conversation on screen a notice would be possible, so the empty notice list
        // at the end says something.
        f.im->setViewingChat(hexId(9));
        f.ok(u"POST"_s, u"/api/v1/conversations/"_s + hexId(1) + u"/messages/delete"_s, QJsonObject{});
        QCOMPARE(QCoro::waitFor(f.im->deleteMessages(hexId(1), {hexId(55)}, u"self"_s)), std::nullopt);
        QCOMPARE(f.im->chatById(hexId(1))->lastMessage->id, hexId(55));
        // Conversation 1 still sorts by its deleted message at 10:05, ahead of conversation 2 at
        // 10:03.
        QCOMPARE(idsOf(f.im->activeChats()), (QStringList{hexId(1), hexId(2)}));

        // The server now reports message 54 from 10:04 in place of 55 from 10:05. The last message
        // id changes, which elsewhere raises a notice, but this message is older than the one it
        // replaces.
        QJsonObject older = messageJson(hexId(54), u"11"_s, u"上一条"_s, u"2026-01-01T10:04:00Z"_s);
        serveList({chatJson(hexId(1), u"甲"_s, {{u"last_message"_s, older}})});
        QCOMPARE(fetch(), std::nullopt);
        QCOMPARE(f.im->chatById(hexId(1))->lastMessage->id, hexId(54));
        QVERIFY(f.im->incomingNotices().isEmpty());
    }

    // The peer id comes as the number 15 and is looked up as the string "15". The placeholder
    // takes its name from the conversation title and counts as offline, as the presence answer is
    // empty.
    void fetchPutsAPlaceholderForAnUnknownPeer()
    {
        f.actAs(u"7"_s);
        serveList(
            {chatJson(hexId(1), u"王五"_s, {{u"peer_user_id"_s, 15}, {u"avatar_color"_s, u"#112233"_s}})});
        QCOMPARE(fetch(), std::nullopt);
        const User placeholder = sessionOf(f.im).users.knownUsers.value(u"15"_s);
        QCOMPARE(placeholder.nickname, u"王五"_s);
        // The colour text has no alpha, so the parsed value is made opaque: "#112233" becomes
        // 0xFF112233.
        QCOMPARE(placeholder.avatarColor, 0xFF112233u);
        QVERIFY(!placeholder.isOnline);
        QCOMPARE(f.im->chatDisplayTitle(*f.im->chatById(hexId(1))), u"王五"_s);
    }

    // Each row is an answer the refresh must turn down as a whole. A refusal shows the server's
    // own text; an answer of the wrong shape gives the general error.
    void fetchFailuresLeaveTheListAlone_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("server text") << FakeReply::fail(1, u"维护中"_s) << u"维护中"_s;
        QTest::newRow("not a list") << FakeReply::ok(u"x"_s) << u"刷新失败"_s;
        // The first entry is valid and the second is not, so a refresh that applied entries while
        // reading them would leave the new conversation in the list.
        QTest::newRow("entry not an object")
            << FakeReply::ok(QJsonArray{chatJson(hexId(2), u"新"_s), 1}) << u"刷新失败"_s;
        // The valid first entry names peer 15. The second has its unread count as a string, which
        // is not converted but fails the whole answer, so no placeholder for 15 may be left
        // behind.
        QTest::newRow("entry of the wrong kind")
            << FakeReply::ok(QJsonArray{chatJson(hexId(2), u"新"_s, {{u"peer_user_id"_s, 15}}),
                   chatJson(hexId(3), u"坏"_s, {{u"unread_count"_s, u"3"_s}})})
            << u"刷新失败"_s;
        // The fault sits deep inside the entry, where a member is a number and not an object; it
        // still rejects the list.
        QTest::newRow("bad group profile") << FakeReply::ok(QJsonArray{chatJson(
            hexId(2), u"群"_s, {{u"type"_s, 2}, {u"group"_s, QJsonObject{{u"members"_s, QJsonArray{1}}}}})})
                                           << u"刷新失败"_s;
    }
    void fetchFailuresLeaveTheListAlone()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        f.actAs(u"7"_s);
        sessionOf(f.im).chats.list = {chat(hexId(1), u"旧"_s)};
        // The owner id marks this profile, so that replacing it with an empty one would show in
        // the check below.
        GroupProfile owned;
        owned.ownerId = u"11"_s;
        sessionOf(f.im).groups.profiles.insert(hexId(1), owned);
        f.server->on(u"GET"_s, u"/api/v1/conversations"_s, reply);
        QCOMPARE(fetch(), std::optional(error));
        QCOMPARE(idsOf(f.im->chats()), QStringList{hexId(1)});
        QCOMPARE(sessionOf(f.im).groups.profiles.value(hexId(1)).ownerId, u"11"_s);
        QVERIFY(!sessionOf(f.im).users.knownUsers.contains(u"15"_s));
        // The presence request comes after a list has been accepted, so a rejected list sends
        // none.
        QCOMPARE(f.count(u"GET"_s, u"/api/v1/presence"_s), 0);
    }

    void aHiddenLastMessageIsReplacedByTheNewestVisible()
    {
        // The server does not know what is hidden on this device and still names the hidden
        // message as the last one. Conversation 1 has an older visible message in memory;
        // conversation 2 has no history in memory.
        f.actAs(u"7"_s);
        sessionOf(f.im).messages.byChat.insert(hexId(1),
            {message(u"m1"_s, hexId(1), u"11"_s, u"第一条"_s, 0),
                message(u"m2"_s, hexId(1), u"11"_s, u"第二条"_s, 1)});
        sessionOf(f.im).messages.hiddenMessageIds.insert(hexId(1), {u"m2"_s});
        sessionOf(f.im).messages.hiddenMessageIds.insert(hexId(2), {u"m3"_s});
        serveList(
            {chatJson(hexId(1), u"甲"_s, {{u"last_message"_s, messageJson(u"m2"_s, u"11"_s, u"第二条"_s)}}),
                chatJson(hexId(2), u"乙"_s, {{u"last_message"_s, messageJson(u"m3"_s, u"11"_s, u"藏"_s)}})});
        QCOMPARE(fetch(), std::nullopt);
        QCOMPARE(f.im->chatById(hexId(1))->lastMessage->id, u"m1"_s);
        // With nothing visible to take its place, the last message is left empty and the hidden
        // text is not shown.
        QVERIFY(!f.im->chatById(hexId(2))->lastMessage);
    }

    // ---- notices from list fetches ----

    void noticesFromAFetch_data()
    {
        // The first rows vary how the last message compares with what was listed before; the later
        // ones each add one reason to stay silent to a change that would otherwise raise a notice.
        QTest::addColumn<QString>("viewing"); // "-" for none
        QTest::addColumn<bool>("known"); // the conversation was listed before, with last message "old"
        QTest::addColumn<QString>("lastId");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("notice");
        const QString other = hexId(5);
        QTest::newRow("same last message")
            << other << true << u"old"_s << 3 << false << u"11"_s << false << false;
        // For a conversation that was already listed, the changed message id decides: the notice
        // comes even with an unread count of 0. Both messages carry the time 10:00, so an equal
        // time does not prevent it.
        QTest::newRow("changed last message")
            << other << true << u"new"_s << 0 << false << u"11"_s << false << true;
        // A conversation seen for the first time has no earlier message to compare with, so the
        // unread count decides: 2 raises a notice and 0 in the next row does not.
        QTest::newRow("new conversation, unread")
            << other << false << u"new"_s << 2 << false << u"11"_s << false << true;
        QTest::newRow("new conversation, nothing unread")
            << other << false << u"new"_s << 0 << false << u"11"_s << false << false;
        // Without a viewed conversation no notice is raised, although the message is new and
        // unread.
        QTest::newRow("nothing on screen")
            << u"-"_s << true << u"new"_s << 1 << false << u"11"_s << false << false;
        QTest::newRow("this one on screen")
            << hexId(1) << true << u"new"_s << 1 << false << u"11"_s << false << false;
        QTest::newRow("muted") << other << true << u"new"_s << 1 << true << u"11"_s << false << false;
        QTest::newRow("own message") << other << true << u"new"_s << 1 << false << u"7"_s << false << false;
        QTest::newRow("hidden on this computer")
            << other << true << u"new"_s << 1 << false << u"11"_s << true << false;
    }
    void noticesFromAFetch()
    {
        QFETCH(QString, viewing);
        QFETCH(bool, known);
        QFETCH(QString, lastId);
        QFETCH(int, unread);
        QFETCH(bool, muted);
        QFETCH(QString, sender);
        QFETCH(bool, hidden);
        QFETCH(bool, notice);
        f.actAs(u"7"_s);
        if (known) {
            Chat before = chat(hexId(1), u"王"_s);
            before.lastMessage = message(u"old"_s, hexId(1), u"11"_s, u"旧"_s);
            sessionOf(f.im).chats.list = {before};
        }
        if (hidden)
            sessionOf(f.im).messages.hiddenMessageIds.insert(hexId(1), {lastId});
        // The viewed conversation has to be set before the fetch, because the refresh reads it
        // when it decides about notices.
        f.im->setViewingChat(viewing == u"-"_s ? std::nullopt : std::optional(viewing));
        serveList({chatJson(hexId(1), u"王"_s,
            {{u"unread_count"_s, unread}, {u"is_muted"_s, muted},
                {u"last_message"_s, messageJson(lastId, sender, u"你好"_s)}})});
        QCOMPARE(fetch(), std::nullopt);
        QCOMPARE(f.im->incomingNotices().size(), notice ? 1 : 0);
        if (notice) {
            QCOMPARE(
                f.im->incomingNotices().first(), (IncomingChatNotice{lastId, hexId(1), u"王"_s, u"你好"_s}));
            // The message id is also remembered apart from the notice itself, which is what stops
            // a second notice for the same message.
            QCOMPARE(keptOf(f.im).noticedMessageIds, QList<QString>{lastId});
        }
    }

    // Odd messages go to conversation a and even ones to b. Of the four offered, the three newest
    // stay with the newest first: m4, m3, m2. Pushing out m1 also removes its timer, so the timer
    // count matches the notice count.
    void noticesAreCappedExpireAndLeaveWithTheirConversation()
    {
        f.actAs(u"7"_s);
        // Short enough to expire within the default time of the QTRY check at the end, yet long
        // enough for the checks before it.
        ImProvider::noticeLifetime = std::chrono::milliseconds(300);
        const Chat a = chat(hexId(1), u"甲"_s);
        const Chat b = chat(hexId(2), u"乙"_s);
        sessionOf(f.im).chats.list = {a, b};
        f.im->setViewingChat(hexId(9));
        for (int i = 1; i <= 4; ++i)
            f.im->_offerIncoming(i % 2 ? a : b, message(u"m%1"_s.arg(i), {}, u"11"_s, u"消息%1"_s.arg(i)));
        QCOMPARE(f.im->incomingNotices().size(), 3);
        QCOMPARE(f.im->incomingNotices().first().messageId, u"m4"_s);
        QCOMPARE(f.im->incomingNotices().last().messageId, u"m2"_s);
        QCOMPARE(sessionOf(f.im).chats.noticeTimers.size(), 3);

        // Opening a conversation removes its notices at once.
        QSignalSpy changed(f.im.get(), &ImProvider::changed);
        // m4 and m2 belong to conversation 2 and leave together; m3 belongs to conversation 1 and
        // stays.
        f.im->setViewingChat(hexId(2));
        QCOMPARE(f.im->incomingNotices().size(), 1);
        QCOMPARE(f.im->incomingNotices().first().messageId, u"m3"_s);
        // Two notices were removed, but one changed signal is expected for them. QTRY runs the
        // event loop, since the signal need not arrive before the call returns.
        QTRY_COMPARE(changed.count(), 1);

        // The rest disappears by itself.
        QTRY_VERIFY(f.im->incomingNotices().isEmpty());
        // An expired notice takes its timer entry with it, so nothing builds up over a long
        // session.
        QVERIFY(sessionOf(f.im).chats.noticeTimers.empty());
    }

    // Leaving a conversation is not the same as opening one: the viewed id is cleared, but the
    // notice already shown stays until it is dismissed or expires.
    void setViewingChatToNoneChangesNothingElse()
    {
        f.actAs(u"7"_s);
        const Chat a = chat(hexId(1), u"甲"_s);
        sessionOf(f.im).chats.list = {a};
        f.im->setViewingChat(hexId(9));
        f.im->_offerIncoming(a, message(u"m1"_s, {}, u"11"_s, u"嗨"_s));
        f.im->setViewingChat(std::nullopt);
        QCOMPARE(keptOf(f.im).viewingChatId, std::nullopt);
        QCOMPARE(f.im->incomingNotices().size(), 1);
        f.im->dismissIncomingNotice(u"m1"_s);
        QVERIFY(f.im->incomingNotices().isEmpty());
    }

    // The loop offers 201 ids, m0 to m200, one more than the limit. The oldest, m0, falls out and
    // m1 becomes the first.
    void theNoticedIdsKeepTheNewest200()
    {
        f.actAs(u"7"_s);
        const Chat a = chat(hexId(1), u"甲"_s);
        f.im->setViewingChat(hexId(9));
        for (int i = 0; i <= 200; ++i)
            f.im->_offerIncoming(a, message(u"m%1"_s.arg(i), {}, u"11"_s, u"x"_s));
        QCOMPARE(keptOf(f.im).noticedMessageIds.size(), 200);
        // This list runs from oldest to newest, the opposite of the notices, where the newest
        // comes first.
        QCOMPARE(keptOf(f.im).noticedMessageIds.first(), u"m1"_s);
        // m200 is still among the remembered ids, so offering it again changes nothing at the
        // front.
        f.im->_offerIncoming(a, message(u"m200"_s, {}, u"11"_s, u"x"_s));
        QCOMPARE(f.im->incomingNotices().first().messageId, u"m200"_s);
        f.im->dismissIncomingNotice(u"m200"_s);
        // The first id was pushed out, so that message may raise a notice again.
        f.im->_offerIncoming(a, message(u"m0"_s, {}, u"11"_s, u"x"_s));
        QCOMPARE(f.im->incomingNotices().first().messageId, u"m0"_s);
        // An id that comes back is added at the end like a new one.
        QCOMPARE(keptOf(f.im).noticedMessageIds.last(), u"m0"_s);
    }

    // A group notice is titled with the group and the sender, joined by a middle dot. When both
    // texts are the same, the name appears once. A member without a group nickname appears under
    // the name from the user directory.
    void groupNoticeTitles_data()
    {
        QTest::addColumn<QString>("groupTitle");
        QTest::addColumn<QString>("memberNickname");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sender named in the group") << u"同学群"_s << u"小王"_s << u"同学群 · 小王"_s;
        QTest::newRow("sender's name is the title") << u"小王"_s << u"小王"_s << u"小王"_s;
        QTest::newRow("falls back to the display name") << u"同学群"_s << QString() << u"同学群 · 王大明"_s;
    }
    void groupNoticeTitles()
    {
        QFETCH(QString, groupTitle);
        QFETCH(QString, memberNickname);
        QFETCH(QString, expected);
        f.actAs(u"7"_s);
        sessionOf(f.im).users.knownUsers.insert(u"11"_s, person(u"11"_s, u"王大明"_s));
        GroupProfile profile;
        profile.members = {{u"11"_s, GroupMemberRole::member, memberNickname, false}};
        sessionOf(f.im).groups.profiles.insert(hexId(1), profile);
        f.im->setViewingChat(hexId(9));
        // The conversation is passed in and is not in the list; the sender's group nickname is
        // found through the profile stored under the same id.
        f.im->_offerIncoming(
            chat(hexId(1), groupTitle, ChatType::group), message(u"m1"_s, {}, u"11"_s, u"hi"_s));
        QCOMPARE(f.im->incomingNotices().first().title, expected);
    }

    // Both sources of a title are missing: the conversation has none, and sender 404 is not in the
    // user directory. A fixed text takes their place.
    void anUntitledConversationNoticesAsNewMessage()
    {
        f.actAs(u"7"_s);
        f.im->setViewingChat(hexId(9));
        f.im->_offerIncoming(chat(hexId(1), QString()), message(u"m1"_s, {}, u"404"_s, u"hi"_s));
        QCOMPARE(f.im->incomingNotices().first().title, u"新消息"_s);
    }

    // ---- settings of a conversation ----

    void muteAndArchive_data()
    {
        // The sent column says whether a request may go out, and flagAfter is the mute or archive
        // flag expected afterwards. An empty error stands for success.
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("id");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("flagAfter");
        // The id is not a server id, so the flag is switched in memory and no request is made.
        QTest::newRow("mute, local conversation")
            << false << u"local-1"_s << FakeReply::ok() << QString() << false << true;
        QTest::newRow("mute, accepted") << false << hexId(1) << FakeReply::ok() << QString() << true << true;
        // After a refusal the flag has the value it had before the call: not muted here, and still
        // archived in the matching unarchive row.
        QTest::newRow("mute, refused")
            << false << hexId(1) << FakeReply::fail(1, u"不行"_s) << u"不行"_s << true << false;
        QTest::newRow("mute, unknown")
            << false << hexId(8) << FakeReply::ok() << u"会话不存在"_s << false << false;
        QTest::newRow("unarchive, accepted")
            << true << hexId(1) << FakeReply::ok() << QString() << true << false;
        QTest::newRow("unarchive, refused")
            << true << hexId(1) << FakeReply::fail(1, u"不行"_s) << u"不行"_s << true << true;
        // Conversation 2 is not archived, so there is nothing to change: no request and no error.
        QTest::newRow("unarchive, not archived")
            << true << hexId(2) << FakeReply::ok() << QString() << false << false;
        // No conversation has this id, so the flag check at the end is skipped and the last column
        // has no effect.
        QTest::newRow("unarchive, unknown")
            << true << hexId(8) << FakeReply::ok() << u"会话不存在"_s << false << false;
    }
    void muteAndArchive()
    {
        QFETCH(bool, archive);
        QFETCH(QString, id);
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        QFETCH(bool, sent);
        QFETCH(bool, flagAfter);
        f.actAs(u"7"_s);
        // The first conversation takes the local id in the row that needs it; otherwise it is
        // conversation 1. It starts archived, which gives the unarchive rows something to undo.
        Chat one = chat(id == u"local-1"_s ? id : hexId(1), u"甲"_s);
        one.isArchived = true;
        sessionOf(f.im).chats.list = {one, chat(hexId(2), u"乙"_s)};
        const QString path = u"/api/v1/conversations/"_s + id + u"/settings"_s;
        f.server->on(u"PUT"_s, path, reply);
        const auto result = QCoro::waitFor(archive ? f.im->setArchived(id) : f.im->toggleMute(id));
        QCOMPARE(result, error.isEmpty() ? std::nullopt : std::optional(error));
        QCOMPARE(f.count(u"PUT"_s, path), sent ? 1 : 0);
        if (sent) {
            // The body holds just the setting that changes, so the write cannot overwrite another
            // setting on the server.
            const QJsonObject expected
                = archive ? QJsonObject{{u"is_archived"_s, false}} : QJsonObject{{u"is_muted"_s, true}};
            QCOMPARE(f.lastBody(u"PUT"_s, path), expected);
        }
        if (const auto after = f.im->chatById(id))
            QCOMPARE(archive ? after->isArchived : after->isMuted, flagAfter);
    }

    // A background write gives back its pending mark on every path, so the sync never stops for good.
    void backgroundWritesAlwaysReleaseThePendingCount_data()
    {
        // Three operations are crossed with three kinds of answer. The operation number also picks
        // the path from the tables, so the order settings, hide, clear must be the same here and
        // in the test body.
        QTest::addColumn<int>("op"); // 0 pin, 1 delete, 2 clear
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("refetch");
        const QString paths[] = {u"settings"_s, u"hide"_s, u"clear"_s};
        for (int op = 0; op < 3; ++op) {
            QTest::addRow("%s accepted", qPrintable(paths[op])) << op << FakeReply::ok() << false;
            QTest::addRow("%s refused", qPrintable(paths[op])) << op << FakeReply::fail(1, u"拒绝"_s) << true;
            // This answer is not JSON at all, so it takes the path of a reply that cannot be
            // parsed and not that of a refusal. The pending mark must come back there too.
            QTest::addRow("%s broken answer", qPrintable(paths[op]))
                << op << FakeReply::raw("<html>", "text/html", 500) << true;
        }
    }
    void backgroundWritesAlwaysReleaseThePendingCount()
    {
        QFETCH(int, op);
        QFETCH(FakeReply, reply);
        QFETCH(bool, refetch);
        f.actAs(u"7"_s);
        sessionOf(f.im).chats.list = {chat(hexId(1), u"甲"_s)};
        const QString tail[] = {u"/settings"_s, u"/hide"_s, u"/clear"_s};
        const QString method = op == 0 ? u"PUT"_s : u"POST"_s;
        const QString path = u"/api/v1/conversations/"_s + hexId(1) + tail[op];
        // The delay keeps the write open long enough for the pending count to be seen at 1 before
        // the answer brings it back to 0.
        f.server->on(method, path, reply.after(std::chrono::milliseconds(100)));
        // Served in case the provider fetches again. It lists the conversation as not pinned,
        // which differs from the local state after a pin or a delete.
        serveList({chatJson(hexId(1), u"甲"_s, {{u"is_pinned"_s, false}})});

        if (op == 0)
            f.im->togglePin(hexId(1));
        else if (op == 1)
            f.im->deleteChat(hexId(1));
        else
            f.im->clearChatHistory(hexId(1));
        // The mark is set before the call returns, without waiting for the event loop, so a sync
        // cannot slip in between the local change and the write.
        QCOMPARE(keptOf(f.im).pendingWrites, 1);
        QTRY_COMPARE(f.count(method, path), 1);
        QTRY_COMPARE(keptOf(f.im).pendingWrites, 0);
        if (refetch) {
            // The local change was made before the server answered. After a failure the provider
            // fetches the list once, and that undoes the change: the pin is gone, or the deleted
            // conversation is back.
            QTRY_COMPARE(f.count(u"GET"_s, u"/api/v1/conversations"_s), 1);
            // The list shows the server's state again.
            QTRY_VERIFY(f.im->chatById(hexId(1)) && !f.im->chatById(hexId(1))->isPinned);
        } else {
            // A missing request cannot be waited for, so the event loop gets 50 ms in which an
            // unwanted fetch would show up.
            QTest::qWait(50);
            QCOMPARE(f.count(u"GET"_s, u"/api/v1/conversations"_s), 0);
        }
    }

    // The user signs out while the write is still open. The late refusal must still lower the
    // count, which is held outside the session, but must not start the fetch that a refusal
    // normally leads to.
    void aWriteThatOutlivesTheSessionStillReleasesTheCount()
    {
        f.actAs(u"7"_s);
        sessionOf(f.im).chats.list = {chat(hexId(1), u"甲"_s)};
        const QString path = u"/api/v1/conversations/"_s + hexId(1) + u"/settings"_s;
        f.server->on(u"PUT"_s, path, FakeReply::fail(1, u"拒绝"_s).after(std::chrono::milliseconds(150)));
        f.im->togglePin(hexId(1));
        QCOMPARE(keptOf(f.im).pendingWrites, 1);
        f.im->logout();
        QTRY_COMPARE(keptOf(f.im).pendingWrites, 0);
        QTest::qWait(50);
        QCOMPARE(f.count(u"GET"_s, u"/api/v1/conversations"_s), 0);
    }

    // One conversation for each operation, so that the deletion does not affect the other checks.
    // The local effect is there at once, the pending count is never raised, and the server sees no
    // request of any kind.
    void localConversationsWriteNothing()
    {
        f.actAs(u"7"_s);
        sessionOf(f.im).chats.list
            = {chat(u"local-1"_s, u"甲"_s), chat(u"local-2"_s, u"乙"_s), chat(u"local-3"_s, u"丙"_s)};
        f.im->togglePin(u"local-1"_s);
        f.im->deleteChat(u"local-2"_s);
        f.im->clearChatHistory(u"local-3"_s);
        QCOMPARE(keptOf(f.im).pendingWrites, 0);
        QVERIFY(f.im->chatById(u"local-1"_s)->isPinned);
        QVERIFY(!f.im->chatById(u"local-2"_s));
        QTest::qWait(50);
        QVERIFY(f.server->requests().isEmpty());
    }

    // Messages and hidden ids are put both in memory and in the store of user 7, because the
    // deletion has to clear both places. The second conversation shows that the others are
    // untouched.
    void deleteDropsEverythingButTheDraft()
    {
        f.actAs(u"7"_s);
        const QString id = hexId(1);
        sessionOf(f.im).chats.list = {chat(id, u"甲"_s, ChatType::group), chat(hexId(2), u"乙"_s)};
        sessionOf(f.im).messages.byChat.insert(id, {message(u"m1"_s, id, u"11"_s, u"a"_s)});
        sessionOf(f.im).messages.hiddenMessageIds.insert(id, {u"m0"_s});
        sessionOf(f.im).groups.profiles.insert(id, GroupProfile{});
        sessionOf(f.im).chats.drafts.insert(id, u"草稿"_s);
        ChatHistoryStore::save(u"7"_s, id, {message(u"m1"_s, id, u"11"_s, u"a"_s)});
        ChatHistoryStore::saveHidden(u"7"_s, id, {u"m0"_s});
        f.ok(u"POST"_s, u"/api/v1/conversations/"_s + id + u"/hide"_s);

        f.im->deleteChat(id);
        // These checks run directly after the call, before the server has answered: the
        // conversation leaves memory first and the request follows.
        QCOMPARE(idsOf(f.im->chats()), QStringList{hexId(2)});
        QVERIFY(!sessionOf(f.im).messages.byChat.contains(id));
        QVERIFY(!sessionOf(f.im).messages.hiddenMessageIds.contains(id));
        QVERIFY(!sessionOf(f.im).groups.profiles.contains(id));
        // The draft survives the deletion, so unsent text is there again if the conversation comes
        // back.
        QCOMPARE(f.im->draftFor(id), u"草稿"_s);
        QTRY_COMPARE(f.count(u"POST"_s, u"/api/v1/conversations/"_s + id + u"/hide"_s), 1);
        // An empty object would also be returned if no request had been made; the count checked
        // just before rules that out.
        QCOMPARE(f.lastBody(u"POST"_s, u"/api/v1/conversations/"_s + id + u"/hide"_s), QJsonObject());
        // The stored history is removed in the background, so the check waits for it.
        QTRY_VERIFY(ChatHistoryStore::read(u"7"_s, id).isEmpty());
        QVERIFY(ChatHistoryStore::readAllHidden(u"7"_s).value(id).isEmpty());
    }

    // Every setting and every trace of the history starts with a value other than its default, so
    // a field that was wrongly reset or wrongly kept shows up.
    void clearingKeepsTheConversationAndItsSettings()
    {
        f.actAs(u"7"_s);
        const QString id = hexId(1);
        Chat c = chat(id, u"甲"_s);
        c.lastMessage = message(u"m1"_s, id, u"11"_s, u"a"_s);
        c.unreadCount = 4;
        c.isTyping = true;
        c.isPinned = true;
        c.isMuted = true;
        c.isArchived = true;
        sessionOf(f.im).chats.list = {c};
        sessionOf(f.im).messages.byChat.insert(id, {*c.lastMessage});
        sessionOf(f.im).messages.olderMessageIds.insert(id, {u"m1"_s});
        sessionOf(f.im).messages.historyAtStart.insert(id);
        sessionOf(f.im).messages.hiddenMessageIds.insert(id, {u"m0"_s});
        ChatHistoryStore::save(u"7"_s, id, {*c.lastMessage});
        f.ok(u"POST"_s, u"/api/v1/conversations/"_s + id + u"/clear"_s);

        f.im->clearChatHistory(id);
        const Chat after = *f.im->chatById(id);
        QVERIFY(!after.lastMessage);
        QCOMPARE(after.unreadCount, 0);
        QVERIFY(!after.isTyping);
        QVERIFY(after.isPinned && after.isMuted && after.isArchived);
        QCOMPARE(after.title, u"甲"_s);
        // The entry must still exist and hold an empty list. Checking the value alone would not
        // tell this from a missing entry, as value() returns an empty list for both.
        QVERIFY(sessionOf(f.im).messages.byChat.contains(id) && sessionOf(f.im).messages.byChat.value(id).isEmpty());
        // The paging marks and hidden ids refer to messages that are gone, so they go as well; a
        // leftover start mark would describe a history that no longer exists.
        QVERIFY(!sessionOf(f.im).messages.olderMessageIds.contains(id));
        QVERIFY(!sessionOf(f.im).messages.historyAtStart.contains(id));
        QVERIFY(!sessionOf(f.im).messages.hiddenMessageIds.contains(id));
        QTRY_COMPARE(f.count(u"POST"_s, u"/api/v1/conversations/"_s + id + u"/clear"_s), 1);
        QTRY_VERIFY(ChatHistoryStore::read(u"7"_s, id).isEmpty());
    }

    // ---- opening conversations ----

    void openPrivateChat_data()
    {
        // An empty chatId or error stands for nullopt. posted says whether the server may be
        // asked, and listAfter fixes both the content and the order of the list.
        QTest::addColumn<QString>("userId");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("chatId");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QStringList>("listAfter");
        const QString listed = hexId(1);
        const QString fresh = hexId(2);
        const QString noPeer = hexId(3);
        // User 11 is the member of a listed private conversation, so its id is returned without
        // asking the server.
        QTest::newRow("already listed")
            << u"11"_s << FakeReply::ok() << listed << QString() << false << QStringList{listed, noPeer};
        // A conversation the list does not hold yet is put at the front.
        QTest::newRow("new conversation")
            << u"12"_s << FakeReply::ok(chatJson(fresh, u"李"_s, {{u"peer_user_id"_s, 12}})) << fresh
            << QString() << true << QStringList{fresh, listed, noPeer};
        // Conversation 3 is listed without members, so the search by peer does not find it and the
        // server is asked. The answer names the same id, so the entry is updated where it stands
        // and not added a second time.
        QTest::newRow("answer names a listed conversation")
            << u"13"_s << FakeReply::ok(chatJson(noPeer, u"赵"_s, {{u"peer_user_id"_s, 13}})) << noPeer
            << QString() << true << QStringList{listed, noPeer};
        // The request carries the peer id as a number. A text that is not one is refused before
        // anything is sent.
        QTest::newRow("not a decimal id") << u"abc"_s << FakeReply::ok() << QString() << u"无法打开会话"_s
                                          << false << QStringList{listed, noPeer};
        QTest::newRow("server refuses") << u"12"_s << FakeReply::fail(1, u"对方已拉黑你"_s) << QString()
                                        << u"对方已拉黑你"_s << true << QStringList{listed, noPeer};
        QTest::newRow("answer not an object") << u"12"_s << FakeReply::ok(QJsonArray{}) << QString()
                                              << u"无法打开会话"_s << true << QStringList{listed, noPeer};
    }
    void openPrivateChat()
    {
        QFETCH(QString, userId);
        QFETCH(FakeReply, reply);
        QFETCH(QString, chatId);
        QFETCH(QString, error);
        QFETCH(bool, posted);
        QFETCH(QStringList, listAfter);
        f.actAs(u"7"_s);
        // This entry has no members and is typing: the first makes the local search miss it, the
        // second shows what the update keeps.
        Chat typing = chat(hexId(3), u"旧标题"_s);
        typing.isTyping = true;
        sessionOf(f.im).chats.list = {chat(hexId(1), u"王"_s, ChatType::privateChat, {u"11"_s}), typing};
        f.server->on(u"POST"_s, u"/api/v1/conversations"_s, reply);
        const ChatOpenResult result = QCoro::waitFor(f.im->openPrivateChat(userId));
        QCOMPARE(result.chatId, chatId.isEmpty() ? std::nullopt : std::optional(chatId));
        QCOMPARE(result.error, error.isEmpty() ? std::nullopt : std::optional(error));
        QCOMPARE(f.count(u"POST"_s, u"/api/v1/conversations"_s), posted ? 1 : 0);
        // The user id is a string in the program but a JSON number in the body: "12" is sent as
        // 12.
        if (posted)
            QCOMPARE(f.lastBody(u"POST"_s, u"/api/v1/conversations"_s),
                QJsonObject({{u"peer_user_id"_s, userId.toLongLong()}}));
        QCOMPARE(idsOf(f.im->chats()), listAfter);
        if (chatId == hexId(3)) {
            // The peer from the answer is now a member, so the next call for user 13 could find
            // this conversation locally. The typing flag was kept.
            QCOMPARE(f.im->chatById(chatId)->memberIds, QList<QString>{u"13"_s});
            QVERIFY(f.im->chatById(chatId)->isTyping);
        }
    }

    // The history is only in the store, with m2 marked as hidden. Opening loads it, leaves out m2
    // and resets the unread count and the typing flag.
    void openChatUsesTheCacheAndReportsTheRead()
    {
        f.actAs(u"7"_s);
        const QString id = hexId(1);
        Chat c = chat(id, u"甲"_s);
        c.unreadCount = 3;
        c.isTyping = true;
        sessionOf(f.im).chats.list = {c};
        sessionOf(f.im).messages.hiddenMessageIds.insert(id, {u"m2"_s});
        ChatHistoryStore::save(u"7"_s, id,
            {message(u"m1"_s, id, u"11"_s, u"a"_s, 0), message(u"m2"_s, id, u"11"_s, u"b"_s, 1)});
        // Reporting the read fails on purpose: the unread count must still end at 0, as the local
        // state does not depend on the answer.
        f.fail(u"POST"_s, u"/api/v1/conversations/"_s + id + u"/read"_s, u"失败"_s);
        QCoro::waitFor(f.im->openChat(id));
        QCOMPARE(f.im->chatById(id)->unreadCount, 0);
        QVERIFY(!f.im->chatById(id)->isTyping);
        QCOMPARE(sessionOf(f.im).messages.byChat.value(id).size(), 1);
        QCOMPARE(sessionOf(f.im).messages.byChat.value(id).first().id, u"m1"_s);
        QCOMPARE(f.count(u"POST"_s, u"/api/v1/conversations/"_s + id + u"/read"_s), 1);

        // For an id that is not listed nothing is reported. The call is not awaited, so the event
        // loop runs for 50 ms before the check.
        f.im->openChat(u"unknown"_s);
        QTest::qWait(50);
        QCOMPARE(f.count(u"POST"_s, u"/api/v1/conversations/unknown/read"_s), 0);
    }

    // ---- search ----

    void searchMessages_data()
    {
        // Covers the two refusals made before any request, then the shapes an answer can have.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("query");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("hasMore");
        const QJsonObject hit{
            {u"conversation_id"_s, hexId(1)}, {u"conversation_title"_s, u"甲"_s}, {u"snippet"_s, u"a b"_s}};
        // The query is trimmed before the check, so spaces alone count as empty.
        QTest::newRow("empty query") << true << u"   "_s << FakeReply::ok() << u"请输入搜索关键词"_s << 0
                                     << false;
        QTest::newRow("signed out") << false << u"a b+c"_s << FakeReply::ok() << u"请先登录"_s << 0 << false;
        QTest::newRow("hits") << true << u" a b+c "_s
                              << FakeReply::ok(QJsonObject{{u"items"_s, QJsonArray{hit, hit}},
                                     {u"has_more"_s, true}, {u"next_cursor"_s, u"c2"_s}})
                              << QString() << 2 << true;
        // The flag must be a JSON true; the string "true" counts as false. Missing items are not
        // an error but give an empty result.
        QTest::newRow("has_more not true")
            << true << u"x"_s << FakeReply::ok(QJsonObject{{u"has_more"_s, u"true"_s}}) << QString() << 0
            << false;
        QTest::newRow("server text") << true << u"x"_s << FakeReply::fail(1, u"太频繁"_s) << u"太频繁"_s << 0
                                     << false;
        // The type of the hit is a string and not a number, and this one hit rejects the whole
        // answer.
        QTest::newRow("hit of the wrong kind")
            << true << u"x"_s
            << FakeReply::ok(QJsonObject{{u"items"_s, QJsonArray{QJsonObject{{u"type"_s, u"1"_s}}}}})
            << u"搜索失败"_s << 0 << false;
        QTest::newRow("not an object")
            << true << u"x"_s << FakeReply::ok(QJsonArray{}) << u"搜索失败"_s << 0 << false;
    }
    void searchMessages()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, query);
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        QFETCH(int, items);
        QFETCH(bool, hasMore);
        if (signedIn)
            f.actAs(u"7"_s);
        f.server->on(u"GET"_s, u"/api/v1/search/messages"_s, reply);
        const MessageSearchResult result = QCoro::waitFor(f.im->searchMessages(query));
        QCOMPARE(result.error, error.isEmpty() ? std::nullopt : std::optional(error));
        QCOMPARE(result.items.size(), items);
        QCOMPARE(result.hasMore, hasMore);
        // Only the row with hits supplies a cursor; in the other rows it must be absent and not an
        // empty string.
        if (items)
            QCOMPARE(result.nextCursor, std::optional(u"c2"_s));
        else
            QCOMPARE(result.nextCursor, std::nullopt);
        // The request goes out only when the user is signed in and the trimmed query has text,
        // which matches the two refusals in the table.
        const bool asked = signedIn && !query.trimmed().isEmpty();
        QCOMPARE(f.count(u"GET"_s, u"/api/v1/search/messages"_s), asked ? 1 : 0);
        // The outer spaces are cut, the inner space becomes "+", and the typed plus sign becomes
        // "%2B"; left as it is, it would be read as a space.
        if (query == u" a b+c "_s)
            QCOMPARE(f.server->last(u"GET"_s, u"/api/v1/search/messages"_s)->query, u"q=a+b%2Bc&limit=20"_s);
    }

    // ---- derived values ----

    void totalUnreadSkipsMutedAndFollowsTheSwitch()
    {
        // The sum is 2 + 1 = 3; the 5 of the muted conversation is left out. With notifications
        // switched off the total is 0, while the counts of the conversations stay as they are.
        Chat a = chat(u"a"_s, u"甲"_s);
        a.unreadCount = 2;
        Chat b = chat(u"b"_s, u"乙"_s);
        b.unreadCount = 5;
        b.isMuted = true;
        Chat c = chat(u"c"_s, u"丙"_s);
        c.unreadCount = 1;
        sessionOf(f.im).chats.list = {a, b, c};
        QCOMPARE(f.im->totalUnread(), 3);
        keptOf(f.im).settings.notificationsOn = false;
        QCOMPARE(f.im->totalUnread(), 0);
    }

    // Counts as a hostile server may send them: below zero reads as none, and no sum wraps around.
    void unreadCountsFromTheServer_data()
    {
        // read holds the count each conversation should show and total their sum, since the limits
        // apply both when a count is read and when counts are added.
        QTest::addColumn<QJsonArray>("counts");
        QTest::addColumn<QList<int>>("read");
        QTest::addColumn<int>("total");
        const int top = std::numeric_limits<int>::max();
        QTest::newRow("negative") << QJsonArray{-2, 3} << QList<int>{0, 3} << 3;
        // Each count fits an int by itself, but their sum does not, so the total stops at the
        // largest int.
        QTest::newRow("two at the top of the range") << QJsonArray{top, top} << QList<int>{top, top} << top;
        // 1e15 is cut to the largest int while it is read, and adding 1 must then not wrap to a
        // negative number.
        QTest::newRow("beyond 32 bits") << QJsonArray{1e15, 1} << QList<int>{top, 1} << top;
        // A negative count becomes 0 before the sum, so it cannot take anything away from the 4 of
        // the other conversation.
        QTest::newRow("far below zero") << QJsonArray{-1e15, 4} << QList<int>{0, 4} << 4;
    }
    void unreadCountsFromTheServer()
    {
        QFETCH(QJsonArray, counts);
        QFETCH(QList<int>, read);
        QFETCH(int, total);
        f.actAs(u"7"_s);
        QJsonArray list;
        // Conversation ids start at 1, so the count at index i belongs to hexId(i + 1), here and
        // in the loop that reads them back.
        for (qsizetype i = 0; i < counts.size(); ++i)
            list.append(chatJson(hexId(int(i) + 1), u"会话"_s, {{u"unread_count"_s, counts.at(i)}}));
        serveList(list);
        QCOMPARE(fetch(), std::nullopt);
        QList<int> shown;
        for (qsizetype i = 0; i < counts.size(); ++i)
            shown.append(f.im->chatById(hexId(int(i) + 1))->unreadCount);
        QCOMPARE(shown, read);
        QCOMPARE(f.im->totalUnread(), total);
    }

    void presenceLines_data()
    {
        // Units are rounded down: 90 minutes read as 1 hour, 23 hours 59 minutes as 23 hours, and
        // 25 hours as 1 day. Under a minute no number is shown.
        QTest::addColumn<int>("secondsAgo"); // -1: online, -2: never seen
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("text");
        QTest::newRow("online") << -1 << true << u"在线"_s;
        QTest::newRow("never seen") << -2 << false << u"离线"_s;
        QTest::newRow("59 seconds") << 59 << false << u"刚刚在线"_s;
        QTest::newRow("5 minutes") << 300 << false << u"5 分钟前在线"_s;
        QTest::newRow("90 minutes") << 90 * 60 << false << u"1 小时前在线"_s;
        QTest::newRow("23 hours 59 minutes") << 23 * 3600 + 59 * 60 << false << u"23 小时前在线"_s;
        QTest::newRow("25 hours") << 25 * 3600 << false << u"1 天前在线"_s;
        // A last-seen time 30 seconds ahead of the local clock reads like one from just now, so
        // clocks that differ produce no negative number.
        QTest::newRow("in the future") << -30 << false << u"刚刚在线"_s;
    }
    void presenceLines()
    {
        QFETCH(int, secondsAgo);
        QFETCH(bool, online);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::fromString(u"2026-05-05T12:00:00Z"_s, Qt::ISODate);
        // Fixes the current time while the test runs, so the time passed is exact and rows close
        // to a limit, such as 59 seconds, do not depend on speed.
        ScopedClock clock(now);
        User peer = person(u"11"_s, u"王"_s);
        peer.isOnline = secondsAgo == -1;
        // -30 is a real offset and gives a time after now; -1 and -2 are markers and leave the
        // last-seen time empty.
        if (secondsAgo >= 0 || secondsAgo == -30)
            peer.lastSeen = now.addSecs(-secondsAgo);
        sessionOf(f.im).users.knownUsers.insert(u"11"_s, peer);
        QCOMPARE(f.im->chatPresence(chat(u"c"_s, u"王"_s, ChatType::privateChat, {u"11"_s})),
            std::optional(ChatPresence{online, text}));
        // There is no line to show when the peer is not in the user directory, nor when the
        // conversation has no member at all.
        QCOMPARE(f.im->chatPresence(chat(u"c"_s, u"王"_s, ChatType::privateChat, {u"404"_s})), std::nullopt);
        QCOMPARE(f.im->chatPresence(chat(u"c"_s, u"王"_s)), std::nullopt);
    }

    void groupPresenceCountsMembersOnline()
    {
        // Members 21 to 25 are not in the user directory, so nobody counts as online and the line
        // gives the number of members instead.
        f.actAs(u"7"_s);
        GroupProfile five;
        for (int i = 1; i <= 5; ++i)
            five.members.append({QString::number(20 + i), GroupMemberRole::member, {}, false});
        sessionOf(f.im).groups.profiles.insert(u"g"_s, five);
        const Chat group = chat(u"g"_s, u"群"_s, ChatType::group);
        QCOMPARE(f.im->chatPresence(group), std::optional(ChatPresence{false, u"5 位成员"_s}));
        User online = person(u"21"_s, u"甲"_s);
        online.isOnline = true;
        sessionOf(f.im).users.knownUsers.insert(u"21"_s, online);
        // The signed-in user joins the group without a directory entry. Together with member 21
        // the count is 2, so the user's own presence comes from the session.
        five.members.append({u"7"_s, GroupMemberRole::owner, {}, false});
        sessionOf(f.im).groups.profiles.insert(u"g"_s, five);
        QCOMPARE(f.im->chatPresence(group), std::optional(ChatPresence{true, u"2 人在线"_s}));
        // A group without a stored profile has no member list to count, so it gets no line.
        QCOMPARE(f.im->chatPresence(chat(u"h"_s, u"群"_s, ChatType::group)), std::nullopt);
    }

    // A private conversation needs no name, as the peer is the only one who can type. A group
    // names the typing user when the directory knows them, and uses a general text when no user is
    // recorded or the id is unknown.
    void typingLabels()
    {
        f.actAs(u"7"_s);
        sessionOf(f.im).users.knownUsers.insert(u"11"_s, person(u"11"_s, u"王"_s));
        Chat pm = chat(u"p"_s, u"王"_s, ChatType::privateChat, {u"11"_s});
        Chat group = chat(u"g"_s, u"群"_s, ChatType::group);
        // The typing flag decides first: without it the label is empty.
        QCOMPARE(f.im->typingLabel(pm), QString());
        pm.isTyping = true;
        group.isTyping = true;
        QCOMPARE(f.im->typingLabel(pm), u"正在输入..."_s);
        QCOMPARE(f.im->typingLabel(group), u"有人正在输入..."_s);
        sessionOf(f.im).chats.typingUsers.insert(u"g"_s, u"11"_s);
        QCOMPARE(f.im->typingLabel(group), u"王正在输入..."_s);
        sessionOf(f.im).chats.typingUsers.insert(u"g"_s, u"404"_s);
        QCOMPARE(f.im->typingLabel(group), u"有人正在输入..."_s);
    }

    void activeChatsSortAndFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        // d comes first because it is pinned, although it has no message. Then b at 10:09 comes
        // before a at 10:05, and c without a message is last. c is archived and still in this
        // list.
        QTest::newRow("all, pinned first then newest")
            << QString() << QStringList{u"d"_s, u"b"_s, u"a"_s, u"c"_s};
        QTest::newRow("by title, any case") << u"ALPHA"_s << QStringList{u"a"_s};
        // The title of b is another text; the match comes from the remark the user gave its peer.
        QTest::newRow("by remark in the display title") << u"老板"_s << QStringList{u"b"_s};
        // The word is part of a's last message, so a search within the text is enough and no whole
        // match is needed.
        QTest::newRow("by last message") << u"晚饭"_s << QStringList{u"a"_s};
    }
    void activeChatsSortAndFilter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        f.actAs(u"7"_s);
        sessionOf(f.im).users.knownUsers.insert(u"11"_s, person(u"11"_s, u"王"_s));
        // Remarks are stored per signed-in user and then per person, so user 7 sees this name and
        // another account would not.
        keptOf(f.im).remarks[u"7"_s] = {{u"11"_s, u"老板"_s}};
        Chat a = chat(u"a"_s, u"Alpha"_s);
        a.lastMessage = message(u"m1"_s, u"a"_s, u"12"_s, u"吃晚饭吗"_s, 5);
        Chat b = chat(u"b"_s, u"王"_s, ChatType::privateChat, {u"11"_s});
        b.lastMessage = message(u"m2"_s, u"b"_s, u"11"_s, u"好"_s, 9);
        Chat c = chat(u"c"_s, u"空"_s);
        c.isArchived = true;
        Chat d = chat(u"d"_s, u"置顶"_s);
        d.isPinned = true;
        sessionOf(f.im).chats.list = {a, b, c, d};
        f.im->setChatSearchQuery(query);
        QCOMPARE(idsOf(f.im->activeChats()), ids);
    }

    // Starts without a user, where a draft is dropped because there is no account to store it
    // under.
    void drafts()
    {
        f.im->saveDraft(u"c1"_s, u"没登录"_s);
        QVERIFY(sessionOf(f.im).chats.drafts.isEmpty());
        f.actAs(u"7"_s);
        // The text is trimmed before it is kept, and memory and store hold the same result.
        f.im->saveDraft(u"c1"_s, u"  你好  "_s);
        QCOMPARE(f.im->draftFor(u"c1"_s), u"你好"_s);
        QCOMPARE(ChatHistoryStore::readDrafts(u"7"_s).value(u"c1"_s), u"你好"_s);
        // Saving only spaces removes the draft from both places and does not leave an empty entry.
        f.im->saveDraft(u"c1"_s, u"   "_s);
        QVERIFY(f.im->draftFor(u"c1"_s).isEmpty());
        QVERIFY(ChatHistoryStore::readDrafts(u"7"_s).isEmpty());
        f.im->saveDraft(QString(), u"x"_s);
        QVERIFY(sessionOf(f.im).chats.drafts.isEmpty());
    }

    // ---- the session calls this family ----

    void sessionEntryLoadsPeopleDraftsAndConversationsAndTheSyncKeepsThemFresh()
    {
        // Ticks every 100 ms let the test see several syncs quickly. The value is static and init
        // does not reset it, so the last line of this case puts it back.
        ImProvider::syncInterval = std::chrono::milliseconds(100);
        // Written to the store before the login, so finding it later shows that signing in loads
        // the drafts.
        ChatHistoryStore::saveDraft(u"7"_s, hexId(1), u"存着的"_s);
        f.ok(u"POST"_s, u"/api/v1/auth/login"_s,
            QJsonObject{{u"token"_s, u"tok-7"_s}, {u"user"_s, userJson(u"7"_s, u"我"_s)}});
        f.ok(u"GET"_s, u"/api/v1/me"_s, userJson(u"7"_s, u"我"_s));
        f.ok(u"GET"_s, u"/api/v1/friends"_s, QJsonArray{userJson(u"11"_s, u"王"_s)});
        f.ok(u"GET"_s, u"/api/v1/presence"_s, QJsonArray{u"11"_s});
        f.ok(u"GET"_s, u"/api/v1/conversations"_s,
            QJsonArray{chatJson(hexId(1), u"王"_s, {{u"peer_user_id"_s, 11}})});
        f.ok(u"GET"_s, u"/api/v1/call-features"_s, QJsonObject{});
        f.ok(u"GET"_s, u"/api/v1/me/settings"_s, QJsonObject{});
        // A back-end that is neither of the known ones: the list is fetched on every tick.
        f.ok(u"GET"_s, u"/api/v1/im/credentials"_s, QJsonObject{{u"provider"_s, u""_s}});
        f.ok(u"POST"_s, u"/api/v1/devices"_s);

        QCOMPARE(QCoro::waitFor(f.im->login(u"7"_s, u"pw"_s)), std::nullopt);
        // Keeps the first appearance of each GET path. Presence is asked for again after the list,
        // and the repeat would otherwise disturb the comparison.
        QStringList order;
        for (const FakeRequest &r : f.server->requests()) {
            if (r.method == u"GET"_s && !order.contains(r.path))
                order.append(r.path);
        }
        // Friends come before presence and presence before the conversations. Only the first four
        // paths are fixed; the order of the rest is left open.
        QCOMPARE(order.mid(0, 4),
            (QStringList{
                u"/api/v1/me"_s, u"/api/v1/friends"_s, u"/api/v1/presence"_s, u"/api/v1/conversations"_s}));
        QVERIFY(f.im->isFriend(u"11"_s));
        QVERIFY(sessionOf(f.im).users.knownUsers.value(u"11"_s).isOnline);
        QCOMPARE(f.im->draftFor(hexId(1)), u"存着的"_s);
        QCOMPARE(idsOf(f.im->chats()), QStringList{hexId(1)});

        // The login has already fetched the list, so the count starts from here. Two more fetches
        // show that the sync repeats.
        const int fetched = f.count(u"GET"_s, u"/api/v1/conversations"_s);
        QTRY_VERIFY(f.count(u"GET"_s, u"/api/v1/conversations"_s) >= fetched + 2);

        // Signing out empties the list, the friends and the drafts in memory at once.
        f.im->logout();
        QVERIFY(f.im->chats().isEmpty());
        QVERIFY(!f.im->isFriend(u"11"_s));
        QVERIFY(f.im->draftFor(hexId(1)).isEmpty());
        ImProvider::syncInterval = std::chrono::milliseconds(4000);
    }

    // Friends, presence and conversations all fail, but the login and the profile succeed. These
    // lists can be fetched again later, so their errors are not passed on as the result of the
    // login.
    void aFailingListDoesNotFailTheSessionEntry()
    {
        f.ok(u"POST"_s, u"/api/v1/auth/login"_s,
            QJsonObject{{u"token"_s, u"tok-7"_s}, {u"user"_s, userJson(u"7"_s, u"我"_s)}});
        f.ok(u"GET"_s, u"/api/v1/me"_s, userJson(u"7"_s, u"我"_s));
        f.fail(u"GET"_s, u"/api/v1/friends"_s, u"坏"_s);
        f.fail(u"GET"_s, u"/api/v1/presence"_s, u"坏"_s);
        f.fail(u"GET"_s, u"/api/v1/conversations"_s, u"坏"_s);
        f.ok(u"GET"_s, u"/api/v1/im/credentials"_s, QJsonObject{});
        QCOMPARE(QCoro::waitFor(f.im->login(u"7"_s, u"pw"_s)), std::nullopt);
        QVERIFY(f.im->signedIn());
        f.im->logout();
    }
};

// The tests need an event loop but no window, so they run on QCoreApplication. The class with
// Q_OBJECT is defined in a source file, which is why the generated moc file is included after it.
QTEST_GUILESS_MAIN(TstImChats)
#include "tst_im_chats.moc"
