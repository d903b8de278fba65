/*
 * Checks how a post with its pictures, likes and comments is read from server JSON, and how a copy
 * with other comments is made. momentFromJson returns the post and, when given a callback, passes
 * it the user objects embedded in the same JSON. Entries inside lists are treated leniently in
 * places, but a field of the wrong kind throws JsonKindError for the whole post. Tests of missing
 * times pin the clock first, since that is where the default comes from.
 */
#include "json_fixture.h"
#include "mobile/models/clock.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/moment_post.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TstMomentRecords : public QObject {
    Q_OBJECT
private slots:
    void readsPost()
    {
        // The lists mix good and odd entries: pictures of four JSON kinds, and two comments that
        // are not objects.
        const MomentPost p = momentFromJson(jsonObject(R"({
            "id": 9, "user_id": 12, "content": "hi", "location": "Beijing",
            "created_at": "2024-03-01T08:00:00Z",
            "images": ["/uploads/a.png", 5, null, true],
            "liked_by": [1, "2"],
            "comments": [
                {"id": 1, "user_id": 2, "content": "c1", "reply_to_user_id": 12, "created_at": "2024-03-01T09:00:00Z"},
                "junk",
                {"id": "2", "user_id": 3, "reply_to_user_id": null},
                7
            ]})"));
        QCOMPARE(p.id, u"9"_s);
        QCOMPARE(p.userId, u"12"_s);
        QCOMPARE(p.content, u"hi"_s);
        QCOMPARE(p.location, u"Beijing"_s);
        QCOMPARE(p.createdAt, QDateTime(QDate(2024, 3, 1), QTime(8, 0), QTimeZone::utc()));
        // Every picture entry stays, in its text form.
        QCOMPARE(p.images, (QStringList{u"/uploads/a.png"_s, u"5"_s, u"null"_s, u"true"_s}));
        QCOMPARE(p.likedBy, (QStringList{u"1"_s, u"2"_s}));
        // "junk" and 7 are skipped, so four entries leave two comments; the picture list, in
        // contrast, drops nothing.
        QCOMPARE(p.comments.size(), 2);
        QCOMPARE(p.comments[0], (MomentComment{u"1"_s, u"2"_s, u"c1"_s, u"12"_s}));
        // A null reply_to_user_id means the comment answers nobody, which is kept apart from an
        // empty id. The missing content becomes an empty text.
        QCOMPARE(p.comments[1], (MomentComment{u"2"_s, u"3"_s, QString(), std::nullopt}));
        QVERIFY(p.isLikedBy(u"2"_s));
        QVERIFY(!p.isLikedBy(u"12"_s));
    }

    void defaultsWhenAbsent()
    {
        const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc());
        // Must be in place before the posts are read, because both an unreadable time and a
        // missing one are replaced by the current time.
        ScopedClock clock(now);
        const MomentPost p
            = momentFromJson(jsonObject(R"({"id":"1","user_id":"2","created_at":"not a time"})"));
        QCOMPARE(p.createdAt, now);
        QVERIFY(p.content.isEmpty() && p.location.isEmpty());
        QVERIFY(p.images.isEmpty() && p.likedBy.isEmpty() && p.comments.isEmpty());
        QCOMPARE(momentFromJson(jsonObject(R"({"id":"1"})")).createdAt, now);
    }

    void wrongKindFailsWholeRead_data()
    {
        QTest::addColumn<QByteArray>("post");
        QTest::newRow("content number") << QByteArray(R"({"content": 1})");
        QTest::newRow("location object") << QByteArray(R"({"location": {}})");
        // A time given as a number throws, while a text that is no time falls back to the clock as
        // in defaultsWhenAbsent.
        QTest::newRow("created_at number") << QByteArray(R"({"created_at": 1700000000})");
        QTest::newRow("images text") << QByteArray(R"({"images": "/a.png"})");
        QTest::newRow("liked_by object") << QByteArray(R"({"liked_by": {}})");
        QTest::newRow("comments object") << QByteArray(R"({"comments": {}})");
        // Skipping applies only to entries that are not objects. Inside a comment object a wrong
        // kind fails the entire post.
        QTest::newRow("comment content number") << QByteArray(R"({"comments": [{"content": 1}]})");
        QTest::newRow("comment created_at number") << QByteArray(R"({"comments": [{"created_at": 1}]})");
    }
    void wrongKindFailsWholeRead()
    {
        QFETCH(QByteArray, post);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, momentFromJson(jsonObject(post.constData())));
    }

    void feedsDirectoryInOrder()
    {
        QStringList seen;
        // The second comment lists reply_user before user, and its user is not an object. Each
        // comment still reports its user first and then its reply_user, leaving out what is not an
        // object, after the author and the users who liked the post.
        momentFromJson(jsonObject(R"({
            "id": 1, "author": {"id": "a"},
            "like_users": [{"id": "l1"}, 3, {"id": "l2"}],
            "comments": [
                {"id": 1, "user": {"id": "c1"}, "reply_user": {"id": "r1"}},
                {"id": 2, "reply_user": {"id": "r2"}, "user": "not an object"},
                "skipped"
            ]})"),
            [&](const QJsonObject &u) { seen << json::anyText(u, "id"_L1); });
        QCOMPARE(seen, (QStringList{u"a"_s, u"l1"_s, u"l2"_s, u"c1"_s, u"r1"_s, u"r2"_s}));
    }

    void directoryKeysOfOtherKindsAreIgnored()
    {
        int calls = 0;
        // These keys only feed the callback, so a wrong kind there is passed over and the post
        // itself is still read.
        const MomentPost p
            = momentFromJson(jsonObject(R"({"id": 1, "author": "x", "like_users": {"id": 1}})"),
                [&](const QJsonObject &) { ++calls; });
        QCOMPARE(calls, 0);
        QCOMPARE(p.id, u"1"_s);
    }

    void copyWithReplacesOnlyComments()
    {
        const MomentPost p = momentFromJson(jsonObject(R"({"id": 1, "user_id": 2, "content": "x",
            "images": ["a"], "liked_by": ["3"], "comments": [{"id": 1}, {"id": 2}]})"));
        const MomentPost q = p.copyWith({p.comments[1]});
        QCOMPARE(q.comments, QList<MomentComment>{p.comments[1]});
        // Changing only the comments of a full copy and comparing everything proves that no other
        // field was touched.
        MomentPost expected = p;
        expected.comments = q.comments;
        QCOMPARE(q, expected);
        QCOMPARE(p.comments.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstMomentRecords)
#include "tst_moment_records.moc"
