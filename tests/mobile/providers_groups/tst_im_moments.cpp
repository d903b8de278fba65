/*
 * Drives the provider's moments feed through refreshing, paging, publishing, liking, commenting,
 * deleting and socket frames, and checks both the state it keeps and the requests it sends. The
 * first test class writes the feed, flags and counters straight into the session, scripts a reply
 * per route, then awaits one provider call at a time. The second runs one long scenario against a
 * stateful backend, so there each step depends on what the earlier steps left behind. Both set the
 * fixture up before each test and tear it down afterwards, and main combines their results into
 * one exit status.
 */
#include "mobile/providers_chats/provider_fixture.h"
#include "support/fake_backend.h"

#include <QSignalSpy>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kMe = u"1"_s;

// Builds a post as the server would send it. Entries of extra go in last and replace a default
// under the same key, so a caller can add fields or override one.
QJsonObject postJson(const QString &id, const QString &author = u"2"_s, const QJsonObject &extra = {})
{
    QJsonObject o{{u"id"_s, id}, {u"user_id"_s, author}, {u"content"_s, u"动态 "_s + id},
        {u"created_at"_s, u"2026-01-01T10:00:00Z"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The decoded counterpart of postJson, used to seed session state directly. Only id and author are
// set, so tests that seed with it compare ids or sizes rather than content.
MomentPost post(const QString &id, const QString &author = u"2"_s)
{
    MomentPost p;
    p.id = id;
    p.userId = author;
    return p;
}

// Posts "p<first>" .. "p<first + count - 1>".
QJsonArray page(int first, int count, const QString &author = u"2"_s)
{
    QJsonArray list;
    for (int i = first; i < first + count; ++i)
        list.append(postJson(u"p%1"_s.arg(i), author));
    return list;
}

// Numbers posts the same way as page, so seeded and served posts can overlap on purpose: posts(1,
// 50) and page(45, 10) share p45 to p50.
QList<MomentPost> posts(int first, int count, const QString &author = u"2"_s)
{
    QList<MomentPost> list;
    for (int i = first; i < first + count; ++i)
        list.append(post(u"p%1"_s.arg(i), author));
    return list;
}

// Keeps the order of the list, so comparing the result checks the sequence of posts as well as
// which ones are there.
QStringList idsOf(const QList<MomentPost> &list)
{
    QStringList ids;
    for (const MomentPost &p : list)
        ids.append(p.id);
    return ids;
}

} // namespace

class TstImMoments : public QObject {
    Q_OBJECT
    ProviderFixture f;

private slots:
    // Each test acts as user 1, while the helpers default to author 2. A seeded or served post is
    // therefore somebody else's unless the test passes kMe.
    void init()
    {
        f.setUp();
        f.actAs(kMe);
    }
    void cleanup() { f.tearDown(); }

    // ---- the feed's first page ----

    void refresh_data()
    {
        // The server reports 4 unread in both rows. Only the viewing flag differs, and it alone
        // must turn the count into 0.
        QTest::addColumn<bool>("viewing");
        QTest::addColumn<int>("unread");
        QTest::newRow("not on screen") << false << 4;
        QTest::newRow("on screen") << true << 0;
    }
    void refresh()
    {
        QFETCH(bool, viewing);
        QFETCH(int, unread);
        auto &m = sessionOf(f.im).moments;
        // Sixty old posts and a raised end flag make leftovers visible: the refresh has to replace
        // the list, not merge into it, and has to lower the flag.
        m.feed = posts(1, 60);
        m.momentsAtEnd = true;
        f.im->setViewingMoments(viewing);
        // The list mixes shapes on purpose. The numeric image 7 must come out as the string "7",
        // and the bare string entry must be dropped without failing the page. The embedded author
        // must reach the user directory, which the display name check below relies on.
        f.ok(u"GET"_s, u"/api/v1/moments"_s,
            QJsonObject{{u"list"_s, QJsonArray{postJson(u"n1"_s, u"3"_s,
                                                   {{u"author"_s, userJson(u"3"_s, u"作者"_s)},
                                                       {u"images"_s, QJsonArray{7, u"/a.png"_s}}}),
                                         u"skipped"_s}},
                {u"unread_count"_s, 4}});
        QCOMPARE(QCoro::waitFor(f.im->pullRefreshMoments()), std::nullopt);
        QCOMPARE(idsOf(f.im->moments()), QStringList{u"n1"_s});
        QCOMPARE(f.im->moments().first().images, (QStringList{u"7"_s, u"/a.png"_s}));
        // One usable post is far less than a full page, yet the flag must be down: a short first
        // page of the feed does not end paging.
        QVERIFY(!f.im->momentsAtEnd());
        QCOMPARE(f.im->momentsUnread(), unread);
        QCOMPARE(f.im->displayNameOf(u"3"_s), u"作者"_s);
    }

    // The badge's count as a hostile server may send it: below zero reads as none, beyond the range as
    // the top of it, never wrapped around to a small number.
    void feedCountOutOfRange_data()
    {
        // The column is a double so that rows can hold values an int cannot. 4294967297 is 2^32 +
        // 1, which would become 1 if cut to 32 bits; the expected result is 2147483647. The last
        // row serves that maximum itself, which must pass unchanged.
        QTest::addColumn<double>("served");
        QTest::addColumn<int>("unread");
        QTest::newRow("negative") << -2.0 << 0;
        QTest::newRow("far below zero") << -1e15 << 0;
        QTest::newRow("just past 32 bits") << 4294967297.0 << std::numeric_limits<int>::max();
        QTest::newRow("at the top of the range")
            << double(std::numeric_limits<int>::max()) << std::numeric_limits<int>::max();
    }
    void feedCountOutOfRange()
    {
        QFETCH(double, served);
        QFETCH(int, unread);
        f.ok(u"GET"_s, u"/api/v1/moments"_s,
            QJsonObject{{u"list"_s, QJsonArray()}, {u"unread_count"_s, served}});
        QCOMPARE(QCoro::waitFor(f.im->pullRefreshMoments()), std::nullopt);
        QCOMPARE(f.im->momentsUnread(), unread);
    }

    void refreshFailureKeepsTheFeed_data()
    {
        // A refusal with a message shows that message, while a reply that cannot be decoded shows
        // the fallback text. A post object whose content is a number fails the whole page, unlike
        // the non-object entry that refresh expects to be skipped.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << FakeReply::fail(1, u"服务繁忙"_s) << u"服务繁忙"_s;
        QTest::newRow("not an object") << FakeReply::ok(QJsonArray{}) << u"刷新失败"_s;
        QTest::newRow("a post of the wrong kind") << FakeReply::ok(QJsonObject{{u"list"_s, QJsonArray{QJsonObject{
                                                         {u"id"_s, u"x"_s}, {u"content"_s, 5}}}}})
                                                  << u"刷新失败"_s;
        // The page itself reads, and its author would join the directory, but the count does not.
        QTest::newRow("an unread count of the wrong kind")
            << FakeReply::ok(QJsonObject{{u"list"_s, QJsonArray{postJson(u"n1"_s, u"3"_s,
                                                       {{u"author"_s, userJson(u"3"_s, u"作者"_s)}})}},
                   {u"unread_count"_s, u"many"_s}})
            << u"刷新失败"_s;
    }
    void refreshFailureKeepsTheFeed()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        // Two posts and a count of 3 occur in none of the replies, so a partly applied reply would
        // show up in the checks below.
        sessionOf(f.im).moments.feed = posts(1, 2);
        sessionOf(f.im).moments.momentsUnread = 3;
        f.server->on(u"GET"_s, u"/api/v1/moments"_s, reply);
        QCOMPARE(QCoro::waitFor(f.im->pullRefreshMoments()), std::optional(error));
        QCOMPARE(idsOf(f.im->moments()), (QStringList{u"p1"_s, u"p2"_s}));
        QCOMPARE(f.im->momentsUnread(), 3);
        // User 3 is served only in the row with the bad unread count. The check demands that a
        // reply failing late leaves nothing behind, not even an author already read from its list.
        QVERIFY(!sessionOf(f.im).users.knownUsers.contains(u"3"_s));
    }

    // ---- older pages ----

    void loadOlder_data()
    {
        QTest::addColumn<int>("loaded"); // feed p1..p<loaded>
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<FakeReply>("reply"); // for ?before=p<loaded>
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("endsAfter");
        QTest::addColumn<int>("requests");

        // Fifty posts make a full page. Fifty new ones leave paging open, while the thirty of the
        // next row end it.
        QTest::newRow("full page of new posts") << 50 << false << FakeReply::ok(QJsonObject{{u"list"_s, page(51, 50)}})
                                                << 50 << QString() << false << 1;
        QTest::newRow("short page ends") << 50 << false << FakeReply::ok(QJsonObject{{u"list"_s, page(51, 30)}})
                                         << 30 << QString() << true << 1;
        // A full page normally means there is more, but here nothing is new. The cursor would stay
        // at p50 and the same page would be asked for again and again, so paging has to end.
        QTest::newRow("full page of known posts ends")
            << 50 << false << FakeReply::ok(QJsonObject{{u"list"_s, page(1, 50)}}) << 0 << QString() << true << 1;
        // Eleven entries in all: p45 to p50 are already in the feed, p51 to p54 are new, and the
        // second p53 repeats one from the same page. Four are added, and the feed ends because
        // eleven is less than a full page.
        QJsonArray overlap = page(45, 10); // p45..p54: six known, four new
        overlap.append(postJson(u"p53"_s)); // and one twice
        QTest::newRow("duplicates dropped") << 50 << false << FakeReply::ok(QJsonObject{{u"list"_s, overlap}}) << 4
                                            << QString() << true << 1;
        // The server's message is empty, so the fallback text is expected. The end flag must stay
        // down, otherwise one failed request would block every later attempt.
        QTest::newRow("failure keeps paging open")
            << 50 << false << FakeReply::fail(1, u""_s) << 0 << u"无法加载更早的动态"_s << false << 1;
        QTest::newRow("not an object") << 50 << false << FakeReply::ok(u"x"_s) << 0 << u"无法加载更早的动态"_s
                                       << false << 1;
        // A usable reply is scripted although no request is expected, so a request made by mistake
        // would add posts and fail the row.
        QTest::newRow("at the end asks nothing") << 50 << true << FakeReply::ok(QJsonObject{{u"list"_s, page(51, 5)}})
                                                 << 0 << QString() << true << 0;
        // With no post loaded there is no id to page from, so the call has to finish without a
        // request and mark the end.
        QTest::newRow("empty feed asks nothing and ends")
            << 0 << false << FakeReply::ok(QJsonObject{{u"list"_s, page(51, 5)}}) << 0 << QString() << true << 0;
    }
    void loadOlder()
    {
        QFETCH(int, loaded);
        QFETCH(bool, atEnd);
        QFETCH(FakeReply, reply);
        QFETCH(int, added);
        QFETCH(QString, error);
        QFETCH(bool, endsAfter);
        QFETCH(int, requests);
        sessionOf(f.im).moments.feed = posts(1, loaded);
        sessionOf(f.im).moments.momentsAtEnd = atEnd;
        // The cursor is the id of the last loaded post, p50 in the rows that send a request. With
        // nothing loaded this scripts p0, which must not be asked for.
        f.server->on(u"GET"_s, u"/api/v1/moments?before=p%1"_s.arg(loaded), reply);
        const PageResult result = QCoro::waitFor(f.im->loadOlderMoments());
        QCOMPARE(result.added, added);
        // An empty string in the error column stands for no error at all, since a table cell here
        // is a plain QString.
        QCOMPARE(result.error, error.isEmpty() ? std::nullopt : std::optional(error));
        QCOMPARE(f.im->momentsAtEnd(), endsAfter);
        // Counts the requests to all routes, so a value of 1 also rules out an extra fetch after
        // the page.
        QCOMPARE(f.server->requests().size(), requests);
        QCOMPARE(f.im->moments().size(), loaded + added);
        if (QTest::currentDataTag() == QByteArray("duplicates dropped"))
            QCOMPARE(idsOf(f.im->moments()).mid(50), (QStringList{u"p51"_s, u"p52"_s, u"p53"_s, u"p54"_s}));
    }

    // The page holds 30 own posts and 20 by user 9. Only the 30 are kept, but whether more may
    // follow is judged by the 50 received; judged by the 30 kept, paging would stop too early.
    void ownPostsDropOthersButCountThemForThePage()
    {
        QJsonArray list = page(1, 30, kMe);
        for (const QJsonValue &v : page(100, 20, u"9"_s))
            list.append(v);
        f.ok(u"GET"_s, u"/api/v1/moments?mine=1"_s, QJsonObject{{u"list"_s, list}});
        QCOMPARE(QCoro::waitFor(f.im->pullRefreshMyMoments()), std::nullopt);
        QCOMPARE(f.im->myMoments().size(), 30);
        // Fifty on the page, so there may be more.
        QVERIFY(!f.im->myMomentsAtEnd());
        QVERIFY(f.im->myMomentsLoaded());

        // The cursor is p30, the last post kept, and not p119, the last one on the page. Three
        // posts are a short page, so this one ends the list.
        f.ok(u"GET"_s, u"/api/v1/moments?before=p30&mine=1"_s, QJsonObject{{u"list"_s, page(31, 3, kMe)}});
        const PageResult older = QCoro::waitFor(f.im->loadOlderMyMoments());
        QCOMPARE(older, (PageResult{.added = 3, .error = std::nullopt}));
        QVERIFY(f.im->myMomentsAtEnd());
        QCOMPARE(f.server->last(u"GET"_s, u"/api/v1/moments"_s)->query, u"before=p30&mine=1"_s);
    }

    // An unescaped ampersand in the id would end the before parameter early and the server would
    // see only "a". It has to travel as %26 and the space as a plus sign. The outcome of the call
    // is ignored because only the query matters here.
    void cursorIsEncoded()
    {
        sessionOf(f.im).moments.feed = {post(u"a&b c"_s)};
        f.ok(u"GET"_s, u"/api/v1/moments"_s, QJsonObject{{u"list"_s, QJsonArray{}}});
        (void)QCoro::waitFor(f.im->loadOlderMoments());
        QCOMPARE(f.server->last(u"GET"_s, u"/api/v1/moments"_s)->query, u"before=a%26b+c"_s);
    }

    // ---- publishing ----

    void publishStopsAtAnUploadWithoutAddress()
    {
        // One-time replies are used up in order. The second upload succeeds but carries no url,
        // which must count as a failure even though the request itself went through.
        f.server->once(u"POST"_s, u"/api/v1/upload/image"_s, FakeReply::ok(QJsonObject{{u"url"_s, u"/u/1.png"_s}}));
        f.server->once(u"POST"_s, u"/api/v1/upload/image"_s, FakeReply::ok(QJsonObject{{u"name"_s, u"x"_s}}));
        f.server->once(u"POST"_s, u"/api/v1/upload/image"_s, FakeReply::ok(QJsonObject{{u"url"_s, u"/u/3.png"_s}}));
        f.ok(u"POST"_s, u"/api/v1/moments"_s, QJsonObject());
        const auto result = QCoro::waitFor(
            f.im->publishMoment(u"三张"_s, {"a", "b", "c"}, {u"a.png"_s, u" "_s, u"c.png"_s}));
        QCOMPARE(result, std::optional(u"图片上传失败"_s));
        // Two uploads and no post: images go up one after another, the third is not sent once the
        // second fails, and a moment is not published with an image missing.
        QCOMPARE(f.count(u"POST"_s, u"/api/v1/upload/image"_s), 2);
        QCOMPARE(f.count(u"POST"_s, u"/api/v1/moments"_s), 0);
    }

    void publishPostsThenRefreshesBothLists()
    {
        // Puts the own list in its loaded state, so the refresh after publishing is expected to
        // fill that list too and not just the feed.
        sessionOf(f.im).moments.myMomentsLoaded = true;
        f.ok(u"POST"_s, u"/api/v1/upload/image"_s, QJsonObject{{u"url"_s, u"/u/1.png"_s}});
        f.ok(u"POST"_s, u"/api/v1/moments"_s, QJsonObject());
        f.ok(u"GET"_s, u"/api/v1/moments"_s, QJsonObject{{u"list"_s, page(1, 1, kMe)}});
        f.ok(u"GET"_s, u"/api/v1/moments?mine=1"_s, QJsonObject{{u"list"_s, page(1, 1, kMe)}});
        // The text is sent with its surrounding spaces intact, the one image has no matching file
        // name, and the location that was not given goes out as an empty string.
        QCOMPARE(QCoro::waitFor(f.im->publishMoment(u" 你好 "_s, {"a"}, {})), std::nullopt);
        QCOMPARE(f.lastBody(u"POST"_s, u"/api/v1/moments"_s),
            (QJsonObject{{u"content"_s, u" 你好 "_s}, {u"images"_s, QJsonArray{u"/u/1.png"_s}}, {u"location"_s, QString()}}));
        QCOMPARE(f.im->moments().size(), 1);
        QCOMPARE(f.im->myMoments().size(), 1);
    }

    // ---- likes, comments, replies and deletions ----

    void commentBodies_data()
    {
        // No target leaves reply_to_user_id out of the body. The id "12" is sent as the number 12,
        // and "x1", which is no number, as an explicit null with the key still present.
        QTest::addColumn<std::optional<QString>>("target");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("comment") << std::optional<QString>() << QJsonObject{{u"content"_s, u"好"_s}};
        QTest::newRow("reply") << std::optional(u"12"_s)
                               << QJsonObject{{u"content"_s, u"好"_s}, {u"reply_to_user_id"_s, 12}};
        QTest::newRow("reply to a non-number")
            << std::optional(u"x1"_s) << QJsonObject{{u"content"_s, u"好"_s}, {u"reply_to_user_id"_s, QJsonValue::Null}};
    }
    void commentBodies()
    {
        QFETCH(std::optional<QString>, target);
        QFETCH(QJsonObject, body);
        // Posts loaded by paging are gone after the refresh that follows.
        sessionOf(f.im).moments.feed = posts(1, 80);
        // Raised so that the refresh after the comment has something to reset. The feed shrinks
        // from 80 posts to the 50 served, so the dropped ones must be reachable by paging again.
        sessionOf(f.im).moments.momentsAtEnd = true;
        f.ok(u"POST"_s, u"/api/v1/moments/p1/comments"_s, QJsonObject());
        f.ok(u"GET"_s, u"/api/v1/moments"_s, QJsonObject{{u"list"_s, page(1, 50)}});
        QCOMPARE(QCoro::waitFor(f.im->addMomentComment(u"p1"_s, u"好"_s, target)), std::nullopt);
        QCOMPARE(f.lastBody(u"POST"_s, u"/api/v1/moments/p1/comments"_s), body);
        QCOMPARE(f.im->moments().size(), 50);
        QVERIFY(!f.im->momentsAtEnd());
    }

    // The server refuses the like without a message, so the generic text is expected. The post
    // must end up with no likes, and since nothing changed, no refresh may follow.
    void likeChangesNothingBeforeTheServerAnswers()
    {
        sessionOf(f.im).moments.feed = posts(1, 1);
        f.server->on(u"POST"_s, u"/api/v1/moments/p1/like"_s, FakeReply::fail(1, u""_s));
        QCOMPARE(QCoro::waitFor(f.im->toggleMomentLike(u"p1"_s)), std::optional(u"网络异常"_s));
        QVERIFY(f.im->moments().first().likedBy.isEmpty());
        QCOMPARE(f.count(u"GET"_s, u"/api/v1/moments"_s), 0);
    }

    void deletionsReachBothLists_data()
    {
        QTest::addColumn<bool>("wholePost");
        QTest::newRow("comment") << false;
        QTest::newRow("post") << true;
    }
    // The same post sits in the feed and in the own list as separate copies, so a deletion has to
    // be applied to both.
    void deletionsReachBothLists()
    {
        QFETCH(bool, wholePost);
        MomentPost mine = post(u"p1"_s, kMe);
        // Two comments, so that the check can tell removing c1 from removing the wrong one or
        // clearing them all.
        mine.comments = {MomentComment{u"c1"_s, u"2"_s, u"甲"_s, std::nullopt},
            MomentComment{u"c2"_s, u"3"_s, u"乙"_s, std::nullopt}};
        // With p0 in front, p1 is last in the feed but first in the own list, which is why the
        // comment check below takes last() from one and first() from the other.
        sessionOf(f.im).moments.feed = {post(u"p0"_s), mine};
        sessionOf(f.im).moments.ownMoments = {mine};
        if (wholePost) {
            f.ok(u"DELETE"_s, u"/api/v1/moments/p1"_s, QJsonObject());
            QCOMPARE(QCoro::waitFor(f.im->deleteMoment(u"p1"_s)), std::nullopt);
            QCOMPARE(idsOf(f.im->moments()), QStringList{u"p0"_s});
            QVERIFY(f.im->myMoments().isEmpty());
        } else {
            f.ok(u"DELETE"_s, u"/api/v1/moments/p1/comments/c1"_s, QJsonObject());
            QCOMPARE(QCoro::waitFor(f.im->deleteMomentComment(u"p1"_s, u"c1"_s)), std::nullopt);
            // Each element here is a post, despite the variable's name: the copy of p1 from either
            // list.
            for (const auto &list : {f.im->moments().last(), f.im->myMoments().first()}) {
                QCOMPARE(list.comments.size(), 1);
                QCOMPARE(list.comments.first().id, u"c2"_s);
            }
        }
        // No fetch follows a deletion.
        QCOMPARE(f.count(u"GET"_s, u"/api/v1/moments"_s), 0);
    }

    // The server accepts the deletion, but neither list holds the post. The call must still report
    // success, and with no local change there must be no change signal.
    void deletingACommentOfAnUnknownPostNotifiesNobody()
    {
        f.ok(u"DELETE"_s, u"/api/v1/moments/zz/comments/c1"_s, QJsonObject());
        QSignalSpy changed(f.im.get(), &ImProvider::changedParts);
        QCOMPARE(QCoro::waitFor(f.im->deleteMomentComment(u"zz"_s, u"c1"_s)), std::nullopt);
        // Runs the event loop for a moment, so that a signal emitted with a delay would still be
        // counted.
        QTest::qWait(20);
        QCOMPARE(changed.count(), 0);
    }

    // A post may leave the feed only after the server agrees. On refusal it stays, and the
    // server's own message is passed on.
    void failedDeletionKeepsThePost()
    {
        sessionOf(f.im).moments.feed = {post(u"p1"_s, kMe)};
        f.fail(u"DELETE"_s, u"/api/v1/moments/p1"_s, u"无权删除"_s);
        QCOMPARE(QCoro::waitFor(f.im->deleteMoment(u"p1"_s)), std::optional(u"无权删除"_s));
        QCOMPARE(f.im->moments().size(), 1);
    }

    // ---- the frame and the badge ----

    void framePullsTheFeedAndClearsTheBadgeOnScreen_data()
    {
        QTest::addColumn<bool>("viewing");
        QTest::newRow("elsewhere") << false;
        QTest::newRow("on screen") << true;
    }
    // A frame of type moments has to trigger a feed request by itself. Off screen the served count
    // of 2 stays on the badge; on screen the posts are reported as read and the badge shows 0.
    void framePullsTheFeedAndClearsTheBadgeOnScreen()
    {
        QFETCH(bool, viewing);
        f.im->setViewingMoments(viewing);
        f.ok(u"GET"_s, u"/api/v1/moments"_s, QJsonObject{{u"list"_s, page(1, 2)}, {u"unread_count"_s, 2}});
        f.ok(u"POST"_s, u"/api/v1/moments/read"_s, QJsonObject());
        f.im->_onSocketEvent(u"{\"type\":\"moments\"}"_s);
        // The socket handler returns no task to await, so the test polls until the two posts
        // arrive.
        QTRY_COMPARE(f.im->moments().size(), 2);
        QTRY_COMPARE(f.count(u"POST"_s, u"/api/v1/moments/read"_s), viewing ? 1 : 0);
        QCOMPARE(f.im->momentsUnread(), viewing ? 0 : 2);
    }

    void signOutEmptiesTheFeed()
    {
        // Gives every value checked below a non-default setting first, so that an emptied session
        // cannot be confused with an untouched one.
        auto &m = sessionOf(f.im).moments;
        m.feed = posts(1, 3);
        m.ownMoments = posts(1, 1, kMe);
        m.momentsUnread = 5;
        m.myMomentsLoaded = true;
        f.im->logout();
        // The result of logout is not awaited, so the state is polled before the session is
        // inspected.
        QTRY_VERIFY(!f.im->signedIn());
        QVERIFY(f.im->moments().isEmpty());
        QVERIFY(f.im->myMoments().isEmpty());
        QCOMPARE(f.im->momentsUnread(), 0);
        QVERIFY(!f.im->myMomentsLoaded());
    }
};

// The feed as the stateful server keeps it, seen by a friend of the author.
class TstImMomentsOnServer : public QObject {
    Q_OBJECT
    ProviderFixture f;
    // Built on the fixture's server pointer. It is declared after the fixture and so is destroyed
    // before it.
    std::unique_ptr<FakeBackend> backend;
    QString me, friendId, stranger;

private slots:
    // The order matters: the backend needs the server that setUp provides, and the user ids exist
    // only once the backend has handed them out.
    void init()
    {
        f.setUp();
        backend = std::make_unique<FakeBackend>(f.server.get());
        me = backend->addUser({.nickname = u"我"_s});
        friendId = backend->addUser({.nickname = u"好友"_s});
        stranger = backend->addUser({.nickname = u"路人"_s});
        backend->makeFriends(me, friendId);
        // Odd numbers go to the friend and even ones to me, 30 each. The newest visible post,
        // number 59, is therefore the friend's, and the one before it, number 58, is mine.
        for (int i = 0; i < 60; ++i)
            backend->addMoment(i % 2 ? friendId : me, {.content = u"第%1条"_s.arg(i)});
        // Added last, so if it were visible it would head the feed and make 61 posts instead of
        // 60, upsetting both the page sizes and the author check.
        backend->addMoment(stranger, {.content = u"看不见"_s});
        f.actAs(me);
        // The token comes from the backend's own sign-in, so requests carry one that it issued.
        f.im->api().token = backend->signIn(me);
    }
    // The provider goes first, while the server it talks to is still up. The backend follows
    // before the fixture is torn down, since it was built on that fixture's server.
    void cleanup()
    {
        f.im.reset();
        backend.reset();
        f.tearDown();
    }

    // The steps build on each other and must stay in order. Sixty visible posts arrive as a page
    // of 50 and a page of 10; the short one ends the feed, so a third call returns an empty
    // result.
    void pagingLikeCommentReplyDelete()
    {
        QCOMPARE(QCoro::waitFor(f.im->pullRefreshMoments()), std::nullopt);
        QCOMPARE(f.im->moments().size(), 50);
        // Without this check the comparison that follows could pass with zero on both sides.
        QVERIFY(backend->momentsUnreadOf(me) > 0);
        QCOMPARE(f.im->momentsUnread(), backend->momentsUnreadOf(me));
        QCOMPARE(QCoro::waitFor(f.im->loadOlderMoments()), (PageResult{.added = 10, .error = std::nullopt}));
        QVERIFY(f.im->momentsAtEnd());
        QCOMPARE(QCoro::waitFor(f.im->loadOlderMoments()), PageResult{});

        // Kept as a copy because the calls below change the feed, while the id and author are
        // still needed.
        const MomentPost first = f.im->moments().first();
        QCOMPARE(first.userId, friendId);
        QCOMPARE(QCoro::waitFor(f.im->toggleMomentLike(first.id)), std::nullopt);
        QVERIFY(f.im->moments().first().isLikedBy(me));
        QCOMPARE(QCoro::waitFor(f.im->addMomentComment(first.id, u"赞"_s)), std::nullopt);
        QCOMPARE(QCoro::waitFor(f.im->addMomentComment(first.id, u"回你"_s, friendId)), std::nullopt);
        // Also taken before the deletion, so the id of the first comment stays at hand. The second
        // comment is the reply and must name the friend as its target.
        const QList<MomentComment> comments = f.im->moments().first().comments;
        QCOMPARE(comments.size(), 2);
        QCOMPARE(comments.at(1).replyToUserId, std::optional(friendId));
        QCOMPARE(QCoro::waitFor(f.im->deleteMomentComment(first.id, comments.at(0).id)), std::nullopt);
        QCOMPARE(f.im->moments().first().comments.size(), 1);
        // The provider's list and the backend's record are both checked, so a deletion made on one
        // side only would be noticed.
        QCOMPARE(backend->moment(first.id)->comments.size(), 1);
        // Somebody else's post is the server's to refuse.
        QCOMPARE(QCoro::waitFor(f.im->deleteMoment(first.id)), std::optional(u"只能删除自己的动态"_s));
        QCOMPARE(f.im->moments().first().id, first.id);
        // Index 1 is post number 58, which is mine, so this deletion is allowed where the one
        // before was refused.
        const QString mine = f.im->moments().at(1).id;
        QCOMPARE(QCoro::waitFor(f.im->deleteMoment(mine)), std::nullopt);
        QVERIFY(!backend->moment(mine));

        QCoro::waitFor(f.im->markMomentsRead());
        // The backend's count is the evidence that the read mark arrived, as the call above gives
        // no result to compare.
        QCOMPARE(backend->momentsUnreadOf(me), 0);
    }
};

// The application object comes first because the awaited calls need an event loop. Each test
// object lives in its own block and is gone before the next is created. Statuses are combined with
// OR, so a failure in the first class is not hidden by a pass in the second.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TstImMoments t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TstImMomentsOnServer t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_im_moments.moc"
