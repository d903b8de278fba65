/*
 * Checks how the IM provider keeps friends, blocks, remarks, presence and names in line with
 * server answers, against canned replies. A test writes its starting state straight into the
 * session store (sessionOf) and the kept store (keptOf), registers replies by method and path,
 * runs the provider's coroutine to its end with QCoro::waitFor, and then compares stores and
 * recorded requests. Friend sets, block sets and remarks are keyed by the acting account, so the
 * tests seed them under the id given to actAs. Some effects, such as signals and follow-up
 * requests, may come after the awaited call and are waited for separately.
 */
#include "support/provider_probe.h"
#include "mobile/data/mock_data.h"
#include "mobile/models/clock.h"
#include "provider_fixture.h"

#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

// Qt Test calls init and cleanup around every data row, not just around every function, so each
// row of a table starts from a fixture that has been set up anew.
class TstImUsers : public QObject {
    Q_OBJECT
    ProviderFixture f;

    // Reads the stored set itself instead of asking the provider. value() returns an empty set for
    // an account without an entry and, unlike operator[], does not insert one, so looking cannot
    // change the state under test.
    QSet<QString> friendsOf(const QString &me) const { return sessionOf(f.im).users.friendIds.value(me); }
    QSet<QString> blockedOf(const QString &me) const { return sessionOf(f.im).users.blockedIds.value(me); }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // The rows walk down the lookup order: trimmed remark, then the nickname of a known user, then
    // the demo users, then an empty string. Ids 11 and 12 are known users, and only 11 of the two
    // has a remark.
    void displayNameFollowsRemarkThenNickname_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("friend with remark") << u"11"_s << u"老王"_s;
        QTest::newRow("friend without remark") << u"12"_s << u"小李"_s;
        // An unknown id gives an empty name, not the id itself, so a caller has to handle the
        // empty case.
        QTest::newRow("nobody knows the id") << u"99"_s << QString();
        // The remark stored for 7 is 自己, so getting 我 proves that a remark on one's own id is
        // passed over.
        QTest::newRow("oneself ignores a stored remark") << u"7"_s << u"我"_s;
        // Taken from MockData so the row follows the demo data. It needs at least two demo users,
        // and the second one's id must not be 7, 11 or 12, or the seeded state would answer first.
        QTest::newRow("demo user as fallback")
            << MockData::users().at(1).id << MockData::users().at(1).nickname;
    }
    void displayNameFollowsRemarkThenNickname()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        f.actAs(u"7"_s);
        sessionOf(f.im).users.knownUsers.insert(u"11"_s, person(u"11"_s, u"王大明"_s));
        sessionOf(f.im).users.knownUsers.insert(u"12"_s, person(u"12"_s, u"小李"_s));
        // The blanks around 老王 are stored on purpose: the expected name has none, so trimming must
        // also happen on reading and not just when a remark is saved.
        keptOf(f.im).remarks[u"7"_s] = {{u"11"_s, u"  老王 "_s}, {u"7"_s, u"自己"_s}};
        QCOMPARE(f.im->displayNameOf(id), expected);
    }

    // Shows the group nickname winning over the ordinary name, and both ways of falling back: a
    // nickname that is blank once trimmed, and a group whose profile is not loaded.
    void chatMemberNamePrefersTheGroupNickname()
    {
        f.actAs(u"7"_s);
        sessionOf(f.im).users.knownUsers.insert(u"11"_s, person(u"11"_s, u"王大明"_s));
        sessionOf(f.im).users.knownUsers.insert(u"12"_s, person(u"12"_s, u"小李"_s));
        GroupProfile profile;
        profile.members = {{u"11"_s, GroupMemberRole::member, u" 群里的王 "_s, false},
            {u"12"_s, GroupMemberRole::member, u"  "_s, false}};
        sessionOf(f.im).groups.profiles.insert(u"g"_s, profile);
        QCOMPARE(f.im->chatMemberName(u"g"_s, u"11"_s), u"群里的王"_s);
        QCOMPARE(f.im->chatMemberName(u"g"_s, u"12"_s), u"小李"_s);
        // No profile exists for this group, so the name comes from the known user, as it would
        // outside a group.
        QCOMPARE(f.im->chatMemberName(u"other"_s, u"11"_s), u"王大明"_s);
    }

    // The set of friend ids is replaced while the user records are merged. Starting from {11, 13}
    // and an answer listing 11 and 12, the set becomes {11, 12}, yet 11 keeps its last seen time
    // and its remark.
    void friendRefreshReplacesTheSetAndKeepsWhatTheServerLeavesOut()
    {
        f.actAs(u"7"_s);
        const QDateTime seen = QDateTime::fromString(u"2026-01-01T08:00:00Z"_s, Qt::ISODate);
        User old = person(u"11"_s, u"旧名"_s);
        // Overwriting the whole record with the one from the friend list would lose this time.
        old.lastSeen = seen;
        sessionOf(f.im).users.knownUsers.insert(u"11"_s, old);
        // 12 is marked online before any record of it exists; the record created by the refresh
        // must come out with isOnline set.
        sessionOf(f.im).users.onlineIds = {u"12"_s};
        sessionOf(f.im).users.friendIds[u"7"_s] = {u"11"_s, u"13"_s};
        keptOf(f.im).remarks[u"7"_s] = {{u"11"_s, u"老王"_s}};
        f.ok(u"GET"_s, u"/api/v1/friends"_s,
            QJsonArray{
                userJson(u"11"_s, u"新名"_s), userJson(u"12"_s, u"小李"_s, {{u"remark"_s, u" 李子 "_s}})});
        f.ok(u"GET"_s, u"/api/v1/presence"_s, QJsonArray{u"12"_s});

        // nullopt means success throughout these calls; a failure returns the text to show.
        QCOMPARE(QCoro::waitFor(f.im->pullRefreshFriends()), std::nullopt);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the comma inside the braces.
        QCOMPARE(friendsOf(u"7"_s), (QSet<QString>{u"11"_s, u"12"_s}));
        QCOMPARE(sessionOf(f.im).users.knownUsers.value(u"11"_s).nickname, u"新名"_s);
        QCOMPARE(sessionOf(f.im).users.knownUsers.value(u"11"_s).lastSeen, std::optional(seen));
        QVERIFY(sessionOf(f.im).users.knownUsers.value(u"12"_s).isOnline);
        // Remarks are only ever added or replaced by the list.
        QCOMPARE(f.im->friendRemark(u"11"_s), u"老王"_s);
        QCOMPARE(f.im->friendRemark(u"12"_s), u"李子"_s);
        // A successful refresh also asks for presence, exactly once.
        QCOMPARE(f.count(u"GET"_s, u"/api/v1/presence"_s), 1);
    }

    // Column firstKept tells whether the valid entry ahead of a bad one has already reached the
    // known users when the refresh fails.
    void friendRefreshFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("firstKept");
        // The server's own text is passed on; an answer of the wrong shape gets the general 刷新失败.
        QTest::newRow("server refuses") << FakeReply::fail(1, u"服务繁忙"_s) << u"服务繁忙"_s << false;
        QTest::newRow("not a list") << FakeReply::ok(QJsonObject{}) << u"刷新失败"_s << false;
        // Entries are handled in order and each user is stored as it is read, so 11 already has
        // its new name when the number 5 ends the refresh. The friend set is written only after
        // the whole list has parsed.
        QTest::newRow("second entry not an object")
            << FakeReply::ok(QJsonArray{userJson(u"11"_s, u"新名"_s), 5}) << u"刷新失败"_s << true;
        QTest::newRow("second entry of the wrong kind")
            << FakeReply::ok(QJsonArray{userJson(u"11"_s, u"新名"_s), QJsonObject{{u"nickname"_s, 3}}})
            << u"刷新失败"_s << true;
    }
    void friendRefreshFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        QFETCH(bool, firstKept);
        f.actAs(u"7"_s);
        sessionOf(f.im).users.knownUsers.insert(u"11"_s, person(u"11"_s, u"旧名"_s));
        // 13 appears in none of the answers, so finding it alone afterwards shows that the old set
        // was neither replaced nor extended.
        sessionOf(f.im).users.friendIds[u"7"_s] = {u"13"_s};
        f.server->on(u"GET"_s, u"/api/v1/friends"_s, reply);
        QCOMPARE(QCoro::waitFor(f.im->pullRefreshFriends()), std::optional(error));
        QCOMPARE(friendsOf(u"7"_s), QSet<QString>{u"13"_s});
        QCOMPARE(sessionOf(f.im).users.knownUsers.value(u"11"_s).nickname, firstKept ? u"新名"_s : u"旧名"_s);
        // A failed list ends the refresh before the presence request.
        QCOMPARE(f.count(u"GET"_s, u"/api/v1/presence"_s), 0);
    }

    // With nobody signed in there is no account to file the friend set under, so no entry may be
    // created, while the user records, which belong to no account, are still stored. No presence
    // reply is registered either, so success must not depend on one.
    void friendRefreshStoresNoSetWhileSignedOut()
    {
        f.ok(u"GET"_s, u"/api/v1/friends"_s, QJsonArray{userJson(u"11"_s, u"新名"_s)});
        QCOMPARE(QCoro::waitFor(f.im->pullRefreshFriends()), std::nullopt);
        QVERIFY(sessionOf(f.im).users.friendIds.isEmpty());
        QVERIFY(sessionOf(f.im).users.knownUsers.contains(u"11"_s));
    }

    // Covers the two accepted shapes, an object with online_ids and last_seen or a bare list of
    // ids, and what happens with any other. Column seen11 is the time user 11 must have
    // afterwards; placeholderSeen is the time for the unknown user 50, empty when no record of 50
    // may appear.
    void presenceAnswers_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QSet<QString>>("online");
        QTest::addColumn<QString>("seen11");
        QTest::addColumn<QString>("placeholderSeen");
        // Must equal the time the test seeds for user 11, since these rows expect it to survive.
        const QString kept = u"2026-01-01T08:00:00Z"_s;
        // The number 12 becomes the id "12" and the other two entries add no id. Of the times, 11
        // updates a known user, 50 creates a record for an unknown one, and 51 cannot be parsed
        // and is ignored.
        QTest::newRow("object with times")
            << QJsonValue(QJsonObject{{u"online_ids"_s, QJsonArray{12, u""_s, QJsonValue()}},
                   {u"last_seen"_s,
                       QJsonObject{{u"11"_s, u"2026-02-02T02:00:00Z"_s}, {u"50"_s, u"2026-03-03T03:00:00Z"_s},
                           {u"51"_s, u"不是时间"_s}}}})
            << QSet<QString>{u"12"_s} << u"2026-02-02T02:00:00Z"_s << u"2026-03-03T03:00:00Z"_s;
        // Ids may come as strings or numbers, even mixed. A bare list carries no times, so 11
        // keeps its own.
        QTest::newRow("plain list keeps every time")
            << QJsonValue(QJsonArray{u"11"_s, 12}) << QSet<QString>{u"11"_s, u"12"_s} << kept << QString();
        // This is a successful answer without usable ids, so everybody goes offline. A failed
        // request is different and leaves the set alone, see presenceFailureChangesNothing.
        QTest::newRow("any other shape empties the set")
            << QJsonValue(u"nobody"_s) << QSet<QString>{} << kept << QString();
    }
    void presenceAnswers()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(QSet<QString>, online);
        QFETCH(QString, seen11);
        QFETCH(QString, placeholderSeen);
        f.actAs(u"7"_s);
        User u11 = person(u"11"_s, u"王"_s);
        u11.lastSeen = QDateTime::fromString(u"2026-01-01T08:00:00Z"_s, Qt::ISODate);
        u11.isOnline = true;
        sessionOf(f.im).users.knownUsers.insert(u"11"_s, u11);
        sessionOf(f.im).users.knownUsers.insert(u"12"_s, person(u"12"_s, u"李"_s));
        // 99 is online without having a record; it must leave the set as well, which shows that
        // the answer replaces the set and is not added to it.
        sessionOf(f.im).users.onlineIds = {u"11"_s, u"99"_s};
        f.ok(u"GET"_s, u"/api/v1/presence"_s, answer);
        QSignalSpy changed(f.im.get(), &ImProvider::changed);

        QCoro::waitFor(f.im->refreshPresence());
        QCOMPARE(sessionOf(f.im).users.onlineIds, online);
        // isOnline on a record repeats membership in onlineIds and has to follow it both ways: in
        // the first row 11 goes from online to offline and 12 the other way.
        QCOMPARE(sessionOf(f.im).users.knownUsers.value(u"11"_s).isOnline, online.contains(u"11"_s));
        QCOMPARE(sessionOf(f.im).users.knownUsers.value(u"12"_s).isOnline, online.contains(u"12"_s));
        QCOMPARE(
            sessionOf(f.im).users.knownUsers.value(u"11"_s).lastSeen->toUTC(), QDateTime::fromString(seen11, Qt::ISODate));
        // A time that cannot be parsed must not create a user record.
        QVERIFY(!sessionOf(f.im).users.knownUsers.contains(u"51"_s));
        if (placeholderSeen.isEmpty()) {
            QVERIFY(!sessionOf(f.im).users.knownUsers.contains(u"50"_s));
        } else {
            const User placeholder = sessionOf(f.im).users.knownUsers.value(u"50"_s);
            // The name is built from 用户 and the id, giving the user something to show until a real
            // record arrives.
            QCOMPARE(placeholder.nickname, u"用户50"_s);
            QVERIFY(!placeholder.isOnline);
            QCOMPARE(placeholder.lastSeen->toUTC(), QDateTime::fromString(placeholderSeen, Qt::ISODate));
        }
        // The signal may come only after the coroutine has ended, hence the wait. One answer
        // touching several users is expected to give a single signal.
        QTRY_COMPARE(changed.count(), 1);
    }

    void presenceFailureChangesNothing()
    {
        f.actAs(u"7"_s);
        sessionOf(f.im).users.onlineIds = {u"11"_s};
        f.fail(u"GET"_s, u"/api/v1/presence"_s, u"坏了"_s);
        QSignalSpy changed(f.im.get(), &ImProvider::changed);
        QCoro::waitFor(f.im->refreshPresence());
        QCOMPARE(sessionOf(f.im).users.onlineIds, QSet<QString>{u"11"_s});
        // Processes pending events first, so a queued signal would be counted; without this the
        // check for zero could pass too early.
        QTest::qWait(0);
        QCOMPARE(changed.count(), 0);
    }

    // A search answer is applied in both directions: a mark that is set adds the id to the set,
    // and a missing one removes it. The test starts with 13 as friend and 11 as blocked, so the
    // first row must also unblock 11 and the third must drop 13.
    void searchUserSetsFriendAndBlockMarks_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("isSelf");
        QTest::addColumn<bool>("friendAfter");
        QTest::addColumn<bool>("blockedAfter");
        QTest::newRow("a friend") << userJson(u"11"_s, u"王"_s, {{u"is_friend"_s, true}}) << false << true
                                  << false;
        QTest::newRow("blocked, not a friend")
            << userJson(u"12"_s, u"李"_s, {{u"blocked_by_me"_s, true}}) << false << false << true;
        QTest::newRow("a stranger who was a friend") << userJson(u"13"_s, u"赵"_s) << false << false << false;
        // The marks on one's own record are ignored; otherwise 7 would end up as its own friend
        // and blocked by itself.
        QTest::newRow("oneself") << userJson(
            u"7"_s, u"我"_s, {{u"is_self"_s, true}, {u"is_friend"_s, true}, {u"blocked_by_me"_s, true}})
                                 << true << false << false;
    }
    void searchUserSetsFriendAndBlockMarks()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, isSelf);
        QFETCH(bool, friendAfter);
        QFETCH(bool, blockedAfter);
        f.actAs(u"7"_s);
        sessionOf(f.im).users.friendIds[u"7"_s] = {u"13"_s};
        sessionOf(f.im).users.blockedIds[u"7"_s] = {u"11"_s};
        f.ok(u"GET"_s, u"/api/v1/users/search"_s, answer);
        // The blanks and the plus sign test trimming and query encoding, checked at the end of the
        // test.
        const UserSearchResult result = QCoro::waitFor(f.im->searchUser(u"  10 0+1 "_s));
        QCOMPARE(result.error, std::nullopt);
        QCOMPARE(result.isSelf, isSelf);
        const QString id = answer.value(u"id"_s).toString();
        QCOMPARE(result.user->id, id);
        QVERIFY(sessionOf(f.im).users.knownUsers.contains(id));
        // For oneself the two columns are not used; comparing the whole sets shows that nothing
        // was added or removed.
        if (!isSelf) {
            QCOMPARE(f.im->isFriend(id), friendAfter);
            QCOMPARE(f.im->blockedByMe(id), blockedAfter);
        } else {
            QCOMPARE(friendsOf(u"7"_s), QSet<QString>{u"13"_s});
            QCOMPARE(blockedOf(u"7"_s), QSet<QString>{u"11"_s});
        }
        // The outer blanks are trimmed, the inner one is encoded as +, and the real plus as %2B.
        // Sent unencoded, the plus would be read as a blank by a form decoder.
        QCOMPARE(f.server->last(u"GET"_s, u"/api/v1/users/search"_s)->query, u"im_number=10+0%2B1"_s);
    }

    void searchUserFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("server text") << FakeReply::fail(1, u"用户不存在"_s) << u"用户不存在"_s;
        // An answer that arrives but has the wrong shape is reported with the same text as a lost
        // connection.
        QTest::newRow("not an object") << FakeReply::ok(QJsonArray{}) << u"无法连接服务器"_s;
        QTest::newRow("wrong kind") << FakeReply::ok(QJsonObject{{u"id"_s, 1}, {u"nickname"_s, 2}})
                                    << u"无法连接服务器"_s;
    }
    void searchUserFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        f.actAs(u"7"_s);
        f.server->on(u"GET"_s, u"/api/v1/users/search"_s, reply);
        QCOMPARE(QCoro::waitFor(f.im->searchUser(u"100"_s)), (UserSearchResult{error, false, std::nullopt}));
        // The user is stored only once the whole answer has parsed. The check also relies on actAs
        // adding no record for user 7.
        QVERIFY(sessionOf(f.im).users.knownUsers.isEmpty());
    }

    // The new friend is taken from the POST answer, then the friend list and the conversations are
    // fetched again.
    void addFriendPostsTheTrimmedNumberThenRefreshes()
    {
        f.actAs(u"7"_s);
        f.ok(u"POST"_s, u"/api/v1/friends"_s, userJson(u"11"_s, u"王"_s));
        // Failing the refresh on purpose leaves the POST answer as the sole source of the
        // friendship, and shows that a failed refresh does not turn the successful add into an
        // error.
        f.fail(u"GET"_s, u"/api/v1/friends"_s, u"稍后"_s);
        f.ok(u"GET"_s, u"/api/v1/conversations"_s, QJsonArray{});
        f.ok(u"GET"_s, u"/api/v1/presence"_s, QJsonArray{});
        QCOMPARE(QCoro::waitFor(f.im->addFriend(u" 10086 "_s)), std::nullopt);
        QCOMPARE(f.lastBody(u"POST"_s, u"/api/v1/friends"_s), QJsonObject({{u"im_number"_s, u"10086"_s}}));
        QVERIFY(f.im->isFriend(u"11"_s));
        QCOMPARE(f.count(u"GET"_s, u"/api/v1/friends"_s), 1);
        QCOMPARE(f.count(u"GET"_s, u"/api/v1/conversations"_s), 1);

        // Registering the same method and path again changes the reply for the next request.
        f.fail(u"POST"_s, u"/api/v1/friends"_s, u"已经是好友"_s);
        QCOMPARE(QCoro::waitFor(f.im->addFriend(u"1"_s)), std::optional(u"已经是好友"_s));
    }

    // Column sent tells whether a PUT may go out. The three refusals are decided locally, so the
    // server must not be asked.
    void setFriendRemarkChecks_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sent");
        // The check for oneself has to run before the friend check: 7 is not in its own friend
        // set, so the other order would answer 对方还不是好友.
        QTest::newRow("oneself") << u"7"_s << u"我"_s << u"不能给自己设置备注"_s << false;
        QTest::newRow("not a friend") << u"12"_s << u"李"_s << u"对方还不是好友"_s << false;
        QTest::newRow("33 characters")
            << u"11"_s << QString(33, QChar(0x738B)) << u"备注不能超过 32 个字"_s << false;
        // The limit counts the trimmed text: 2 + 32 + 1 = 35 characters go in, 32 remain, and that
        // is just allowed.
        QTest::newRow("32 characters and blanks")
            << u"11"_s << u"  "_s + QString(32, QChar(0x738B)) + u" "_s << QString() << true;
    }
    void setFriendRemarkChecks()
    {
        QFETCH(QString, id);
        QFETCH(QString, remark);
        QFETCH(QString, error);
        QFETCH(bool, sent);
        f.actAs(u"7"_s);
        sessionOf(f.im).users.friendIds[u"7"_s] = {u"11"_s};
        f.ok(u"PUT"_s, u"/api/v1/friends/11/remark"_s);
        // Kept unanswered, so setFriendRemark can return only if it does not wait for the
        // conversation refresh it starts.
        f.hold(u"GET"_s, u"/api/v1/conversations"_s);
        const auto result = QCoro::waitFor(f.im->setFriendRemark(id, remark));
        QCOMPARE(result, error.isEmpty() ? std::nullopt : std::optional(error));
        QCOMPARE(f.count(u"PUT"_s, u"/api/v1/friends/11/remark"_s), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(f.lastBody(u"PUT"_s, u"/api/v1/friends/11/remark"_s),
                QJsonObject({{u"remark"_s, remark.trimmed()}}));
            QCOMPARE(f.im->friendRemark(u"11"_s), remark.trimmed());
            // The refresh runs on its own after the call has returned, so its request may take a
            // moment to show up.
            QTRY_COMPARE(f.count(u"GET"_s, u"/api/v1/conversations"_s), 1);
        }
    }

    // The local remark changes only after the server has agreed. A refusal therefore leaves 老王 in
    // place, and a blank remark is sent as an empty string, which removes the stored one.
    void emptyRemarkRemovesAndAFailureKeepsTheOld()
    {
        f.actAs(u"7"_s);
        sessionOf(f.im).users.friendIds[u"7"_s] = {u"11"_s};
        keptOf(f.im).remarks[u"7"_s] = {{u"11"_s, u"老王"_s}};
        f.hold(u"GET"_s, u"/api/v1/conversations"_s);
        f.fail(u"PUT"_s, u"/api/v1/friends/11/remark"_s, u"不行"_s);
        QCOMPARE(QCoro::waitFor(f.im->setFriendRemark(u"11"_s, u"新"_s)), std::optional(u"不行"_s));
        QCOMPARE(f.im->friendRemark(u"11"_s), u"老王"_s);
        f.ok(u"PUT"_s, u"/api/v1/friends/11/remark"_s);
        QCOMPARE(QCoro::waitFor(f.im->setFriendRemark(u"11"_s, u"   "_s)), std::nullopt);
        QCOMPARE(f.lastBody(u"PUT"_s, u"/api/v1/friends/11/remark"_s), QJsonObject({{u"remark"_s, u""_s}}));
        // Looks into the stored map because friendRemark would return an empty string both for a
        // removed entry and for one left behind empty.
        QVERIFY(!keptOf(f.im).remarks.value(u"7"_s).contains(u"11"_s));
    }

    // The private conversation, the friendship and the remark go away locally as soon as the
    // DELETE succeeds.
    void deletingAFriendDropsTheirPrivateConversationAtOnce()
    {
        f.actAs(u"7"_s);
        sessionOf(f.im).users.friendIds[u"7"_s] = {u"11"_s, u"12"_s};
        keptOf(f.im).remarks[u"7"_s] = {{u"11"_s, u"老王"_s}};
        // One conversation to drop and two that must stay: a group, and a private chat with
        // someone else.
        sessionOf(f.im).chats.list = {chat(hexId(1), u"王"_s, ChatType::privateChat, {u"11"_s}),
            chat(hexId(2), u"群"_s, ChatType::group),
            chat(hexId(3), u"李"_s, ChatType::privateChat, {u"12"_s})};
        // With the refresh left unanswered, the shorter list can come only from the provider's own
        // removal.
        f.hold(u"GET"_s, u"/api/v1/conversations"_s);
        f.ok(u"DELETE"_s, u"/api/v1/friends/11"_s);

        QCOMPARE(QCoro::waitFor(f.im->deleteFriend(u"11"_s)), std::nullopt);
        QCOMPARE(sessionOf(f.im).chats.list.size(), 2);
        QVERIFY(!f.im->chatById(hexId(1)));
        QVERIFY(!f.im->isFriend(u"11"_s));
        QVERIFY(f.im->friendRemark(u"11"_s).isEmpty());
        QTRY_COMPARE(f.count(u"GET"_s, u"/api/v1/conversations"_s), 1);

        // A refused delete must leave both the friendship and the conversation with 12 untouched.
        f.fail(u"DELETE"_s, u"/api/v1/friends/12"_s, u"删不了"_s);
        QCOMPARE(QCoro::waitFor(f.im->deleteFriend(u"12"_s)), std::optional(u"删不了"_s));
        QVERIFY(f.im->isFriend(u"12"_s));
        QCOMPARE(sessionOf(f.im).chats.list.size(), 2);
    }

    void blockingAndUnblocking()
    {
        f.actAs(u"7"_s);
        sessionOf(f.im).users.friendIds[u"7"_s] = {u"11"_s};
        // A failing friend list cannot overwrite the sets, so the checks below see what blocking
        // and unblocking change by themselves.
        f.fail(u"GET"_s, u"/api/v1/friends"_s, u"稍后"_s);
        f.ok(u"POST"_s, u"/api/v1/friends/11/block"_s);
        QCOMPARE(QCoro::waitFor(f.im->blockFriend(u"11"_s)), std::nullopt);
        QCOMPARE(f.lastBody(u"POST"_s, u"/api/v1/friends/11/block"_s), QJsonObject());
        // Blocking moves the id from the friend set to the blocked set.
        QVERIFY(!f.im->isFriend(u"11"_s));
        QVERIFY(f.im->blockedByMe(u"11"_s));

        // Someone who was never a friend counts as one until the friend list says otherwise.
        sessionOf(f.im).users.blockedIds[u"7"_s].insert(u"20"_s);
        f.ok(u"DELETE"_s, u"/api/v1/friends/20/block"_s);
        QCOMPARE(QCoro::waitFor(f.im->unblockFriend(u"20"_s)), std::nullopt);
        QVERIFY(!f.im->blockedByMe(u"20"_s));
        QVERIFY(f.im->isFriend(u"20"_s));
        // An empty list now succeeds and replaces the set, which takes away the friendship assumed
        // for 20.
        f.ok(u"GET"_s, u"/api/v1/friends"_s, QJsonArray{});
        f.ok(u"GET"_s, u"/api/v1/presence"_s, QJsonArray{});
        QCOMPARE(QCoro::waitFor(f.im->pullRefreshFriends()), std::nullopt);
        QVERIFY(!f.im->isFriend(u"20"_s));
    }

    // One test serves both directions, with 11 as a friend to block and 12 as a blocked user to
    // unblock. After a refusal both must be exactly as before.
    void blockRefusalsChangeNothing_data()
    {
        QTest::addColumn<bool>("unblock");
        QTest::newRow("block") << false;
        QTest::newRow("unblock") << true;
    }
    void blockRefusalsChangeNothing()
    {
        QFETCH(bool, unblock);
        f.actAs(u"7"_s);
        sessionOf(f.im).users.friendIds[u"7"_s] = {u"11"_s};
        sessionOf(f.im).users.blockedIds[u"7"_s] = {u"12"_s};
        f.fail(unblock ? u"DELETE"_s : u"POST"_s,
            unblock ? u"/api/v1/friends/12/block"_s : u"/api/v1/friends/11/block"_s, u"不允许"_s);
        const auto result
            = QCoro::waitFor(unblock ? f.im->unblockFriend(u"12"_s) : f.im->blockFriend(u"11"_s));
        QCOMPARE(result, std::optional(u"不允许"_s));
        QVERIFY(f.im->isFriend(u"11"_s));
        QVERIFY(!f.im->isFriend(u"12"_s));
        QVERIFY(f.im->blockedByMe(u"12"_s));
        QVERIFY(!f.im->blockedByMe(u"11"_s));
        // A refusal changes nothing on the server, so the friend list is not fetched again.
        QCOMPARE(f.count(u"GET"_s, u"/api/v1/friends"_s), 0);
    }

    void blockedListReplacesTheSet()
    {
        f.actAs(u"7"_s);
        sessionOf(f.im).users.blockedIds[u"7"_s] = {u"30"_s};
        sessionOf(f.im).users.onlineIds = {u"11"_s, u"12"_s};
        // The bare number 7 is skipped here and the rest of the list still counts, whereas
        // pullRefreshFriends fails on an entry that is not an object.
        f.ok(u"GET"_s, u"/api/v1/friends/blocked"_s,
            QJsonArray{userJson(u"11"_s, u"王"_s), 7, userJson(u"13"_s, u"赵"_s)});
        const BlockedUsersResult result = QCoro::waitFor(f.im->loadBlockedUsers());
        QCOMPARE(result.error, std::nullopt);
        QCOMPARE(result.users.size(), 2);
        QCOMPARE(result.users.at(0).id, u"11"_s);
        QCOMPARE(result.users.at(1).id, u"13"_s);
        QCOMPARE(blockedOf(u"7"_s), (QSet<QString>{u"11"_s, u"13"_s}));
        // Blocked users are also taken out of the online set, so 11 no longer shows as online
        // while 12, who is not blocked, stays.
        QCOMPARE(sessionOf(f.im).users.onlineIds, QSet<QString>{u"12"_s});
        QVERIFY(!sessionOf(f.im).users.knownUsers.value(u"11"_s).isOnline);

        // An object with a wrong field type fails the whole load. Here 40 is valid and comes
        // first, but neither the record nor the remark is stored: this list is applied completely
        // or not at all.
        f.ok(u"GET"_s, u"/api/v1/friends/blocked"_s,
            QJsonArray{
                userJson(u"40"_s, u"钱"_s, {{u"remark"_s, u"钱老板"_s}}), QJsonObject{{u"nickname"_s, 1}}});
        const BlockedUsersResult bad = QCoro::waitFor(f.im->loadBlockedUsers());
        QCOMPARE(bad.error, std::optional(u"无法连接服务器"_s));
        QVERIFY(bad.users.isEmpty());
        QCOMPARE(blockedOf(u"7"_s), (QSet<QString>{u"11"_s, u"13"_s}));
        QVERIFY(!sessionOf(f.im).users.knownUsers.contains(u"40"_s));
        QVERIFY(f.im->friendRemark(u"40"_s).isEmpty());
    }

    // The query is matched without regard to case against nickname, remark, user name and IM
    // number. Without a query the order is Alice, Boss, 李, which gives 13, 11, 12.
    void contactsAreSortedAndFiltered_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("no query, sorted by display name")
            << QString() << QStringList{u"13"_s, u"11"_s, u"12"_s};
        QTest::newRow("nickname, any case") << u"ALI"_s << QStringList{u"13"_s};
        QTest::newRow("remark") << u"boss"_s << QStringList{u"11"_s};
        // 12 is shown as 李, so only the user name lee_x can match.
        QTest::newRow("user name") << u"LEE"_s << QStringList{u"12"_s};
        // 345 lies in the middle of 123456; the match is not tied to the start of the number.
        QTest::newRow("part of the IM number") << u"345"_s << QStringList{u"12"_s};
        QTest::newRow("nothing") << u"zzz"_s << QStringList{};
    }
    void contactsAreSortedAndFiltered()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        f.actAs(u"7"_s);
        sessionOf(f.im).users.knownUsers.insert(u"11"_s, person(u"11"_s, u"Wang"_s, u"100"_s));
        User lee = person(u"12"_s, u"李"_s, u"123456"_s);
        lee.username = u"lee_x"_s;
        sessionOf(f.im).users.knownUsers.insert(u"12"_s, lee);
        sessionOf(f.im).users.knownUsers.insert(u"13"_s, person(u"13"_s, u"Alice"_s, u"200"_s));
        // 404 is a friend without a user record; it must be left out of the contacts and not
        // appear as an empty entry.
        sessionOf(f.im).users.friendIds[u"7"_s] = {u"11"_s, u"12"_s, u"13"_s, u"404"_s};
        keptOf(f.im).remarks[u"7"_s] = {{u"11"_s, u"Boss"_s}};
        // The query is kept in the provider, and filteredContacts reads it from there.
        f.im->setContactSearchQuery(query);
        QStringList got;
        for (const User &u : f.im->filteredContacts())
            got.append(u.id);
        QCOMPARE(got, ids);
    }
};

// The tests need no GUI, but they do need the event loop of the core application for replies and
// waits. The moc include below has to stay because a Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TstImUsers)
#include "tst_im_users.moc"
