/*
 * Checks how finished calls, the state of a running call and the login data for a call service are
 * read from server JSON and carried over into copies. Most tests turn a JSON literal into an
 * object with jsonObject, pass it to callFromJson or CallCredentials::fromJson and compare the
 * result. The remembered-peer tests go one step further and merge the record into an earlier User,
 * while the copyWith tests all start from ringingCall. Absent and null values have to end in
 * defaults, but a listed field of the wrong JSON kind has to throw JsonKindError.
 */
#include "json_fixture.h"
#include "mobile/models/active_call.h"
#include "mobile/models/call_credentials.h"
#include "mobile/models/call_record.h"
#include "mobile/models/clock.h"
#include "mobile/models/json_reader.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;

// Table cells pass through QMetaType, where addColumn and QFETCH look the type up. The macro
// specialises a Qt template, so it has to stay at global scope, outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(CallType)
Q_DECLARE_METATYPE(CallMedia)

namespace {

// Starting value for the copyWith tests. The texts and id lists are filled in so that a copy that
// loses one of them no longer compares equal; phase and answeredAt keep their defaults and are set
// by the tests themselves.
ActiveCall ringingCall()
{
    ActiveCall c;
    c.sessionId = u"s1"_s;
    c.peerId = u"7"_s;
    c.isOutgoing = false;
    c.media = 2;
    c.conversationRef = u"c1"_s;
    c.kind = 2;
    c.title = u"team"_s;
    c.memberIds = {u"1"_s, u"7"_s};
    c.joinedIds = {u"7"_s};
    // An error has to be present here, or clearing it and keeping it would look the same in the
    // tests.
    c.error = u"桌面端暂不支持通话"_s;
    return c;
}

} // namespace

// QtTest runs the private slots in the order they are declared and uses a slot ending in _data as
// the table for its namesake. A new test must therefore be a private slot, and its column names
// and types must match its QFETCH lines.
class TstCallRecords : public QObject {
    Q_OBJECT
private slots:
    // The row names give the direction code, then the media code. Directions 1, 2 and 3 are
    // incoming, outgoing and missed; 0, 5, null and a missing key become outgoing. Media 2 is
    // video, and the other media values listed become voice.
    void directionAndMedia_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<CallType>("type");
        QTest::addColumn<CallMedia>("media");
        QTest::newRow("absent") << QByteArray("{}") << CallType::outgoing << CallMedia::voice;
        QTest::newRow("1 / 2") << QByteArray(R"({"direction":1,"media":2})") << CallType::incoming
                               << CallMedia::video;
        QTest::newRow("2 / 1") << QByteArray(R"({"direction":2,"media":1})") << CallType::outgoing
                               << CallMedia::voice;
        QTest::newRow("3") << QByteArray(R"({"direction":3})") << CallType::missed << CallMedia::voice;
        QTest::newRow("5 / 3") << QByteArray(R"({"direction":5,"media":3})") << CallType::outgoing
                               << CallMedia::voice;
        QTest::newRow("0 / 0") << QByteArray(R"({"direction":0,"media":0})") << CallType::outgoing
                               << CallMedia::voice;
        QTest::newRow("null") << QByteArray(R"({"direction":null,"media":null})") << CallType::outgoing
                              << CallMedia::voice;
    }
    void directionAndMedia()
    {
        QFETCH(QByteArray, entry);
        QFETCH(CallType, type);
        QFETCH(CallMedia, media);
        const CallRecord r = callFromJson(jsonObject(entry.constData()));
        QCOMPARE(r.type, type);
        QCOMPARE(r.media, media);
    }

    // The round trip fails when only one of the two direction mappings is changed. It would not
    // notice the same swap in both, which is why directionAndMedia also fixes the numbers
    // themselves. Media codes are compared with literal numbers directly.
    void codesBothWays()
    {
        for (CallType t : {CallType::incoming, CallType::outgoing, CallType::missed})
            QCOMPARE(callTypeFromCode(callTypeCode(t)), t);
        QCOMPARE(callMediaCode(CallMedia::voice), 1);
        QCOMPARE(callMediaCode(CallMedia::video), 2);
    }

    void readsRecord()
    {
        // Both ids arrive as JSON numbers and have to come out as text, so 5 becomes "5".
        const CallRecord r = callFromJson(jsonObject(R"({"id": 5, "peer_id": 12, "direction": 1,
            "media": 2, "started_at": "2024-06-01T10:00:00Z", "duration_seconds": 61.9,
            "peer_nickname": "  Wang  ", "peer_avatar": "/uploads/w.png", "peer_avatar_color": "112233"})"));
        QCOMPARE(r.id, u"5"_s);
        QCOMPARE(r.peerId, u"12"_s);
        // The Z in the input means UTC. Without an explicit zone the expected time would be local,
        // and the result would depend on the machine running the test.
        QCOMPARE(r.startedAt, QDateTime(QDate(2024, 6, 1), QTime(10, 0), QTimeZone::utc()));
        // The fraction is cut off, not rounded: 61.9 seconds give 61, not 62.
        QCOMPARE(r.durationSeconds, 61);
        QCOMPARE(r.peerNickname, u"Wang"_s);
        QCOMPARE(r.peerAvatar, std::optional<QString>(u"/uploads/w.png"_s));
        // The six hex digits get an opaque alpha byte in front, so "112233" becomes 0xFF112233.
        QCOMPARE(r.peerAvatarColor, 0xFF112233u);
    }

    void recordDefaults()
    {
        const QDateTime now(QDate(2024, 6, 2), QTime(1, 2, 3), QTimeZone::utc());
        // The clock has to be pinned before the record is read, because a missing started_at takes
        // the current time. The object needs a name: a temporary would already be gone when
        // callFromJson runs.
        ScopedClock clock(now);
        const CallRecord r = callFromJson(jsonObject(R"({"id": "a", "peer_id": "b", "peer_avatar": ""})"));
        QCOMPARE(r.startedAt, now);
        QCOMPARE(r.durationSeconds, 0);
        QVERIFY(r.peerNickname.isEmpty());
        // An empty avatar text means no avatar, not an avatar with an empty path.
        QVERIFY(!r.peerAvatar);
        QCOMPARE(r.peerAvatarColor, 0xFF3390ECu);
    }

    // No value is converted between kinds: the text "1" is not accepted as direction 1, nor the
    // number 255 as a colour. A started_at of the wrong kind throws too and does not fall back to
    // the clock.
    void recordWrongKindFails_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("direction text") << QByteArray(R"({"direction":"1"})");
        QTest::newRow("media bool") << QByteArray(R"({"media":true})");
        QTest::newRow("started_at number") << QByteArray(R"({"started_at":1})");
        QTest::newRow("duration text") << QByteArray(R"({"duration_seconds":"60"})");
        QTest::newRow("nickname number") << QByteArray(R"({"peer_nickname":1})");
        QTest::newRow("colour number") << QByteArray(R"({"peer_avatar_color":255})");
    }
    void recordWrongKindFails()
    {
        QFETCH(QByteArray, entry);
        // Each entry holds a single key, and directionAndMedia shows that an empty object reads
        // without error, so the exception can only come from that key.
        QVERIFY_THROWS_EXCEPTION(JsonKindError, callFromJson(jsonObject(entry.constData())));
    }

    void newPeerEntry()
    {
        // The record has no nickname and there is no earlier user, so the name is built from the
        // id as 用户12. The blanks around the colour are trimmed before it is parsed.
        const CallRecord r = callFromJson(jsonObject(R"({"peer_id": 12, "peer_avatar_color": " 010203 "})"));
        const User u = rememberedCallPeer(r, std::nullopt);
        // The braces fill User by position, so adding or moving a member there changes what these
        // values mean. The parentheses around the braces keep the macro from splitting its
        // arguments at the inner commas.
        QCOMPARE(
            u, (User{u"12"_s, {}, u"用户12"_s, {}, 0xFF010203u, std::nullopt, {}, {}, false, std::nullopt}));
    }

    void knownPeerEntry_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<std::optional<QString>>("avatar");
        // A nickname of one blank is empty once trimmed and counts as not given, so the remembered
        // name survives.
        QTest::newRow("record without name or avatar keeps them")
            << QByteArray(R"({"peer_id": 12, "peer_nickname": " ", "peer_avatar_color": "FF0000"})")
            << u"Old"_s << std::optional<QString>(u"/old.png"_s);
        QTest::newRow("record name and avatar win")
            << QByteArray(R"({"peer_id": 12, "peer_nickname": "New", "peer_avatar": "/new.png",
                "peer_avatar_color": "FF0000"})")
            << u"New"_s << std::optional<QString>(u"/new.png"_s);
    }
    void knownPeerEntry()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, nickname);
        QFETCH(std::optional<QString>, avatar);
        const QDateTime seen(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
        // Each member has a value of its own here, so one that is lost in the merge shows up. The
        // green differs from the red in the records, which makes it visible whose colour was
        // taken.
        const User previous{u"12"_s, u"im12"_s, u"Old"_s, u"old"_s, 0xFF00FF00u, u"/old.png"_s, u"bio"_s,
            u"139"_s, true, seen};
        const User u = rememberedCallPeer(callFromJson(jsonObject(entry.constData())), previous);
        QCOMPARE(u.nickname, nickname);
        QCOMPARE(u.avatar, avatar);
        QCOMPARE(u.avatarColor, 0xFFFF0000u); // the record's colour always wins
        QCOMPARE(u.imNumber, u"im12"_s);
        QCOMPARE(u.username, u"old"_s);
        QCOMPARE(u.bio, u"bio"_s);
        QCOMPARE(u.phone, u"139"_s);
        QVERIFY(u.isOnline);
        QCOMPARE(u.lastSeen, std::optional<QDateTime>(seen));
    }

    // Being known is not enough to have a name: when both the record and the remembered user lack
    // one, the placeholder is used just as for a new peer.
    void knownPeerWithoutNameGetsPlaceholder()
    {
        User previous;
        previous.id = u"12"_s;
        const User u = rememberedCallPeer(callFromJson(jsonObject(R"({"peer_id": 12})")), previous);
        QCOMPARE(u.nickname, u"用户12"_s);
    }

    void copyWithKeepsWhatIsNotGiven()
    {
        const ActiveCall c = ringingCall();
        QCOMPARE(c.copyWith({}), c);
        const QDateTime at(QDate(2024, 1, 1), QTime(9, 0), QTimeZone::utc());
        // C++ requires designated initialisers in the order in which the members are declared.
        // Members left out here stay "not given", and copyWith then takes them from the source.
        const ActiveCall a = c.copyWith({.joinedIds = QStringList{u"1"_s, u"7"_s},
            .phase = CallPhase::active,
            .clearError = true,
            .answeredAt = at});
        // The expected value is built by hand from the source and compared whole, so a field that
        // changed without being asked for fails the test as well.
        ActiveCall expected = c;
        expected.joinedIds = {u"1"_s, u"7"_s};
        expected.phase = CallPhase::active;
        expected.error.reset();
        expected.answeredAt = at;
        QCOMPARE(a, expected);
        // Ending keeps the error.
        QCOMPARE(c.copyWith({.phase = CallPhase::ended}).error, c.error);
    }

    void clearErrorWinsOverGivenError()
    {
        const ActiveCall c = ringingCall();
        // With both settings in one request the result has no error at all; the given "x" does not
        // replace the old text.
        QVERIFY(!c.copyWith({.error = u"x"_s, .clearError = true}).error);
        QCOMPARE(c.copyWith({.error = u"x"_s}).error, std::optional<QString>(u"x"_s));
        const ActiveCall t = c.copyWith({.title = u"new"_s, .memberIds = QStringList{u"9"_s}});
        QCOMPARE(t.title, u"new"_s);
        QCOMPARE(t.memberIds, QStringList{u"9"_s});
        QCOMPARE(t.sessionId, c.sessionId);
        QCOMPARE(t.kind, c.kind);
    }

    void idLists_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("ids");
        // Numbers become text without a decimal part, so 3.0 gives "3", and the empty text is
        // dropped: four entries leave three ids.
        QTest::newRow("numbers and texts")
            << QJsonValue(QJsonArray{1, u"2"_s, u""_s, 3.0}) << QStringList{u"1"_s, u"2"_s, u"3"_s};
        // Anything but a list gives no ids here instead of throwing, unlike the list fields of
        // groups and moments.
        QTest::newRow("not a list") << QJsonValue(u"1,2"_s) << QStringList();
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringList();
    }
    void idLists()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, ids);
        QCOMPARE(callIdList(value), ids);
    }

    void credentialsDefaults()
    {
        // A meeting or attendee that is not an object is ignored as if absent, while the fields in
        // credentialsWrongKindFails throw. The session_id leaves no trace either, so the result
        // equals a default-constructed value.
        const CallCredentials c = CallCredentials::fromJson(jsonObject(R"({"meeting": "x", "attendee": [1],
            "session_id": 4})"));
        QCOMPARE(c, CallCredentials{});
        QCOMPARE(c.provider, u"local"_s);
    }

    void readsCredentials()
    {
        const CallCredentials c = CallCredentials::fromJson(jsonObject(R"({"provider": "tencent",
            "sdk_app_id": 1400000001, "room_id": 77, "user_id": 12, "user_sig": "sig",
            "url": "wss:\/\/lk", "token": "t", "meeting": {"MeetingId": "m", "n": [1]}, "attendee": {"a": 1},
            "room_name": "r", "region": "cn"})"));
        QCOMPARE(c.provider, u"tencent"_s);
        QCOMPARE(c.sdkAppId, std::optional<qint64>(1400000001));
        QCOMPARE(c.roomId, std::optional<qint64>(77));
        QCOMPARE(c.userId, std::optional<QString>(u"12"_s));
        QCOMPARE(c.userSig, std::optional<QString>(u"sig"_s));
        QCOMPARE(c.url, std::optional<QString>(u"wss://lk"_s));
        QCOMPARE(c.token, std::optional<QString>(u"t"_s));
        QCOMPARE(c.meeting, std::optional<QJsonObject>(jsonObject(R"({"MeetingId": "m", "n": [1]})")));
        QCOMPARE(c.attendee, std::optional<QJsonObject>(jsonObject(R"({"a": 1})")));
    }

    void credentialsWrongKindFails_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("sdk_app_id text") << QByteArray(R"({"sdk_app_id":"1400"})");
        QTest::newRow("url number") << QByteArray(R"({"url":1})");
        QTest::newRow("provider number") << QByteArray(R"({"provider":1})");
        QTest::newRow("user_sig object") << QByteArray(R"({"user_sig":{}})");
    }
    void credentialsWrongKindFails()
    {
        QFETCH(QByteArray, object);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, CallCredentials::fromJson(jsonObject(object.constData())));
    }
};

// Starts the tests with a QCoreApplication only, so no display is needed. The moc include after it
// is required because a class with Q_OBJECT is defined in this source file itself.
QTEST_GUILESS_MAIN(TstCallRecords)
#include "tst_call_records.moc"
