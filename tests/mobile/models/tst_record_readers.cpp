/*
 * Checks how server JSON becomes users, friends, chats, messages, quotes and search hits. Most
 * slots turn a JSON text into an object with obj(), pass it to one reader and compare the record
 * field by field. Three outcomes are kept apart: a missing or null value gives a default, a wrong
 * kind in a strict field throws JsonKindError and fails the whole read, and a wrong kind in a
 * lenient field is ignored. Chat and message readers also take a ReadContext, which says who is
 * signed in and whether read receipts are on. Times without a usable value depend on the clock,
 * and local times on the zone the tests run in.
 */
#include "mobile/models/clock.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/message_search_hit.h"
#include "mobile/models/record_readers.h"

#include <QJsonDocument>
#include <QtTest>
#include <functional>

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<MessageType>)

using namespace records;

namespace {

// Stops the whole run on a fixture that is not a JSON object. Without that, a typing slip would
// give an empty object, and the rows that expect defaults would pass for the wrong reason.
QJsonObject obj(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture: %s", text);
    return doc.object();
}

QJsonValue value(const char *text)
{
    // The text is wrapped in a list because a JSON document must have an object or a list at its
    // top, while the quote rows also need a bare string such as "q1".
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

// The first value is the id of the signed-in user and the second says whether read receipts are
// on.
const ReadContext kReceiptsOn{QStringLiteral("42"), true};
const ReadContext kReceiptsOff{QStringLiteral("42"), false};

using Reader = std::function<void(const QJsonObject &)>;

} // namespace

// Lets a reader function travel in a test data column. The macro specialises a template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Reader)

// The server readers: kinds enforced, defaults on absence, and the rules each field carries.
class TstRecordReaders : public QObject {
    Q_OBJECT
private slots:
    void colour_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<quint32>("expected");
        using T = std::optional<QString>;
        // Six digits get FF put in front as alpha, so 3390ec becomes 0xFF3390EC.
        QTest::newRow("#3390ec") << T("#3390ec") << 0xFF3390ECu;
        QTest::newRow("3390EC") << T("3390EC") << 0xFF3390ECu;
        QTest::newRow("surrounding blanks") << T("  3390ec \t") << 0xFF3390ECu;
        // This row shows that the text is really read: 3390EC, used in the rows above, is also the
        // fallback colour.
        QTest::newRow("other colour") << T("#E91E63") << 0xFFE91E63u;
        // With eight digits the first two are the alpha, here 0x80, and nothing is added.
        QTest::newRow("eight digits keep alpha") << T("#80112233") << 0x80112233u;
        QTest::newRow("eight digits without #") << T("00ABCDEF") << 0x00ABCDEFu;
        // Five digits are taken as a plain number without an added alpha, so the top byte stays
        // zero.
        QTest::newRow("five digits are transparent") << T("12345") << 0x00012345u;
        // After one # is gone, "#E91E63" is left, which is not hexadecimal, so the fallback is
        // used.
        QTest::newRow("only one # is removed") << T("##E91E63") << 0xFF3390ECu;
        QTest::newRow("not hexadecimal") << T("#33zz90") << 0xFF3390ECu;
        QTest::newRow("word") << T("red") << 0xFF3390ECu;
        // Empty and absent texts end in the same fallback and raise no error.
        QTest::newRow("empty") << T("") << 0xFF3390ECu;
        QTest::newRow("absent") << T() << 0xFF3390ECu;
    }
    void colour()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(quint32, expected);
        QCOMPARE(parseColor(text), expected);
    }

    void profileReadsEveryField()
    {
        // The id comes as a JSON number and is turned into text. The other text fields must
        // already be strings, since a number there fails the read.
        const User u = userFromProfile(obj(R"({"id": 10086, "im_number": "20001", "nickname": "Lin Yu",
            "username": "linyu", "avatar_color": "4caf50", "avatar": "/uploads/a.png", "bio": "hi",
            "phone": "+86 1", "last_seen_at": "2024-05-01T02:03:04Z", "is_online": true})"));
        QCOMPARE(u.id, QStringLiteral("10086"));
        QCOMPARE(u.imNumber, QStringLiteral("20001"));
        QCOMPARE(u.nickname, QStringLiteral("Lin Yu"));
        QCOMPARE(u.username, QStringLiteral("linyu"));
        QCOMPARE(u.avatarColor, 0xFF4CAF50u);
        // The path is kept as it was sent, with no host put in front.
        QCOMPARE(u.avatar, std::optional<QString>("/uploads/a.png"));
        QCOMPARE(u.bio, QStringLiteral("hi"));
        QCOMPARE(u.phone, QStringLiteral("+86 1"));
        QVERIFY(!u.isOnline); // presence comes from the online set, never from the profile
        QVERIFY(u.lastSeen);
        QCOMPARE(u.lastSeen->toMSecsSinceEpoch(),
            QDateTime(QDate(2024, 5, 1), QTime(2, 3, 4), QTimeZone::utc()).toMSecsSinceEpoch());
    }

    void profileDefaultsOnAbsence()
    {
        // Missing keys and keys holding null, an empty or a blank text must give the same user, so
        // one loop body checks both fixtures.
        for (const char *fixture :
            {"{}", R"({"id": null, "nickname": null, "avatar": "", "last_seen_at": " "})"}) {
            const User u = userFromProfile(obj(fixture));
            // A missing id becomes the text "null" and not an empty string, so isEmpty() does not
            // find it.
            QCOMPARE(u.id, QStringLiteral("null"));
            QVERIFY(u.imNumber.isEmpty() && u.nickname.isEmpty() && u.username.isEmpty() && u.bio.isEmpty()
                && u.phone.isEmpty());
            QCOMPARE(u.avatarColor, 0xFF3390ECu);
            // An empty avatar text is turned into no avatar, so callers need to test only the
            // optional.
            QVERIFY(!u.avatar);
            QVERIFY(!u.lastSeen);
            // With no name to take letters from, the initials fall back to a question mark.
            QCOMPARE(u.initials(), QStringLiteral("?"));
        }
    }

    void friendCarriesTrimmedRemark_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("remark");
        QTest::newRow("trimmed") << R"({"id": "5", "nickname": "Kim", "remark": "  Boss  "})"
                                 << "Boss";
        // Blank, absent and null remarks come out as the same empty text, so one isEmpty() tells
        // whether there is a remark.
        QTest::newRow("blank") << R"({"id": "5", "remark": "   "})"
                               << "";
        QTest::newRow("absent") << R"({"id": "5"})"
                                << "";
        QTest::newRow("null") << R"({"id": "5", "remark": null})"
                              << "";
    }
    void friendCarriesTrimmedRemark()
    {
        QFETCH(QString, json);
        QFETCH(QString, remark);
        // The byte array made by toUtf8() lives until the end of the full statement, so the
        // pointer stays valid while obj() parses it.
        const FriendEntry f = userFromFriend(obj(json.toUtf8().constData()));
        QCOMPARE(f.user.id, QStringLiteral("5"));
        QCOMPARE(f.remark, remark);
    }

    void chatMembers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<ChatType>("type");
        QTest::addColumn<QStringList>("members");
        // A group takes no member from peer_user_id, even when the server sends one.
        QTest::newRow("group with peer")
            << R"({"type": 2, "peer_user_id": 12})" << ChatType::group << QStringList();
        QTest::newRow("type 1 with peer")
            << R"({"type": 1, "peer_user_id": 12})" << ChatType::privateChat << QStringList{"12"};
        // A missing type counts as private, so the peer is still taken as the member, with its
        // number turned into text.
        QTest::newRow("no type with peer")
            << R"({"peer_user_id": 12})" << ChatType::privateChat << QStringList{"12"};
        QTest::newRow("text peer") << R"({"type": 1, "peer_user_id": "12"})" << ChatType::privateChat
                                   << QStringList{"12"};
        // Only 2 makes a group; 3 ends up private like 1.
        QTest::newRow("other type is private")
            << R"({"type": 3, "peer_user_id": 12})" << ChatType::privateChat << QStringList{"12"};
        // The type is cut to a whole number before it is compared, so 2.7 becomes 2.
        QTest::newRow("fraction truncated to 2") << R"({"type": 2.7})" << ChatType::group << QStringList();
        QTest::newRow("private without peer") << R"({"type": 1})" << ChatType::privateChat << QStringList();
        // A null peer must leave the list empty. Reading it by the rule for ids would give a
        // member called "null".
        QTest::newRow("private with null peer")
            << R"({"peer_user_id": null})" << ChatType::privateChat << QStringList();
        QTest::newRow("private with empty peer")
            << R"({"peer_user_id": ""})" << ChatType::privateChat << QStringList();
    }
    void chatMembers()
    {
        QFETCH(QString, json);
        QFETCH(ChatType, type);
        QFETCH(QStringList, members);
        const Chat c = chatFromJson(obj(json.toUtf8().constData()), kReceiptsOn);
        QCOMPARE(c.type, type);
        QCOMPARE(c.memberIds, members);
    }

    void chatReadsEveryField()
    {
        // Flags are lenient where titles and counts are strict: is_muted as a number and
        // is_archived as a string read as false, while a title of 5 would throw.
        const Chat c = chatFromJson(obj(R"({"id": "65f1a2b3c4d5e6f708192a3b", "type": 1, "peer_user_id": 7,
            "title": "Kim Lee", "avatar_color": "FF9800", "subtitle": "online", "unread_count": 3.9,
            "is_pinned": true, "is_muted": 1, "is_archived": "true", "external_id": "ext-1",
            "is_typing": true, "last_message": {"id": "m1", "content": "hello", "sender_id": 7}})"),
            kReceiptsOn);
        QCOMPARE(c.id, QStringLiteral("65f1a2b3c4d5e6f708192a3b"));
        QCOMPARE(c.title, QStringLiteral("Kim Lee"));
        // One letter from each of the two words in the title.
        QCOMPARE(c.initials(), QStringLiteral("KL"));
        QCOMPARE(c.avatarColor, 0xFFFF9800u);
        QCOMPARE(c.subtitle, QStringLiteral("online"));
        // 3.9 is cut to 3, not rounded to 4.
        QCOMPARE(c.unreadCount, 3);
        QVERIFY(c.isPinned);
        QVERIFY(!c.isMuted); // only the JSON value true counts
        QVERIFY(!c.isArchived); // likewise
        QVERIFY(!c.isTyping); // local state, never read
        QCOMPARE(c.externalId, QStringLiteral("ext-1"));
        QVERIFY(c.lastMessage);
        QCOMPARE(c.lastMessage->content, QStringLiteral("hello"));
        // The nested message goes through the same id rule, so the number 7 becomes text.
        QCOMPARE(c.lastMessage->senderId, QStringLiteral("7"));
    }

    void chatDefaultsOnAbsence()
    {
        // A last_message that is not an object is ignored. One that is an object but holds a wrong
        // kind inside fails the whole chat, as a row of wrongKindFailsTheWholeRead_data() shows.
        const Chat c = chatFromJson(obj(R"({"last_message": "not an object"})"), kReceiptsOn);
        QCOMPARE(c.id, QStringLiteral("null"));
        QCOMPARE(c.type, ChatType::privateChat);
        QVERIFY(c.title.isEmpty() && c.subtitle.isEmpty() && c.externalId.isEmpty() && c.memberIds.isEmpty());
        QCOMPARE(c.avatarColor, 0xFF3390ECu);
        QCOMPARE(c.unreadCount, 0);
        QVERIFY(!c.isPinned && !c.isMuted && !c.isArchived && !c.isTyping);
        QVERIFY(!c.lastMessage);
    }

    void messageCodes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<MessageType>("type");
        QTest::addColumn<MessageStatus>("status");
        // Without codes a message is a text that has been sent, so a status must be given
        // explicitly to show it as still sending.
        QTest::newRow("absent") << "{}" << MessageType::text << MessageStatus::sent;
        QTest::newRow("type 9 is a red packet")
            << R"({"type": 9})" << MessageType::redPacket << MessageStatus::sent;
        // Here 0 falls back to text, while a quote with type 0 keeps no type at all.
        QTest::newRow("type 0 is text") << R"({"type": 0})" << MessageType::text << MessageStatus::sent;
        QTest::newRow("type 3 is voice") << R"({"type": 3})" << MessageType::voice << MessageStatus::sent;
        // 7 ends up as read, just as 4 does in readReceipts().
        QTest::newRow("status 7 is read") << R"({"status": 7})" << MessageType::text << MessageStatus::read;
        QTest::newRow("status 0 is sending")
            << R"({"status": 0})" << MessageType::text << MessageStatus::sending;
        QTest::newRow("status 3 is delivered")
            << R"({"status": 3})" << MessageType::text << MessageStatus::delivered;
        // Null counts as absent for codes, so it gives the same defaults and does not throw.
        QTest::newRow("null codes") << R"({"type": null, "status": null})" << MessageType::text
                                    << MessageStatus::sent;
    }
    void messageCodes()
    {
        QFETCH(QString, json);
        QFETCH(MessageType, type);
        QFETCH(MessageStatus, status);
        const Message m = messageFromJson(obj(json.toUtf8().constData()), kReceiptsOn);
        QCOMPARE(m.type, type);
        QCOMPARE(m.status, status);
    }

    void readReceipts_data()
    {
        QTest::addColumn<bool>("receiptsOn");
        QTest::addColumn<QString>("signedIn"); // empty: no signed-in user
        QTest::addColumn<QString>("sender");
        QTest::addColumn<MessageStatus>("status");
        QTest::addColumn<std::optional<QString>>("label");
        using L = std::optional<QString>;
        // The fixture's status 4 means read. With receipts off, the user's own message is held
        // back to delivered, so it does not tell that others have read it.
        QTest::newRow("off, own: delivered, no counts") << false << "42"
                                                        << "42" << MessageStatus::delivered << L();
        // The lowering applies only to messages whose sender is the signed-in user.
        QTest::newRow("off, someone else's: read stays, no counts") << false << "42"
                                                                    << "7" << MessageStatus::read << L();
        // With nobody signed in no message counts as the user's own, so the status stays as sent
        // by the server.
        QTest::newRow("off, nobody signed in") << false << ""
                                               << "42" << MessageStatus::read << L();
        // The label is built from the two counts of the fixture, 3 readers out of 5 members.
        QTest::newRow("on, own: read with counts") << true << "42"
                                                   << "42" << MessageStatus::read << L("3/5");
        QTest::newRow("on, someone else's") << true << "42"
                                            << "7" << MessageStatus::read << L("3/5");
    }
    void readReceipts()
    {
        QFETCH(bool, receiptsOn);
        QFETCH(QString, signedIn);
        QFETCH(QString, sender);
        QFETCH(MessageStatus, status);
        QFETCH(std::optional<QString>, label);
        ReadContext ctx;
        ctx.readReceiptsOn = receiptsOn;
        // An empty column leaves the field at its default, so the reader sees no user and not a
        // user with an empty id.
        if (!signedIn.isEmpty())
            ctx.signedInUserId = signedIn;
        QJsonObject o = obj(R"({"status": 4, "read_count": 3, "member_count": 5})");
        // The sender goes in as a number, so recognising the user's own message depends on
        // comparing ids after they are turned into text.
        o.insert(QStringLiteral("sender_id"), sender.toLongLong());
        const Message m = messageFromJson(o, ctx);
        QCOMPARE(m.senderId, sender);
        QCOMPARE(m.status, status);
        // Whether the counts are kept depends on the setting alone, not on who sent the message.
        QCOMPARE(m.readCount.has_value(), receiptsOn);
        QCOMPARE(m.memberCount.has_value(), receiptsOn);
        QCOMPARE(m.groupReadLabel(), label);
    }

    void countsOfAnyKindAreNotReadWithReceiptsOff()
    {
        // Both counts have the wrong kind. With receipts off they are not looked at and the read
        // succeeds; with receipts on the same object throws.
        const QJsonObject o = obj(R"({"read_count": "3", "member_count": []})");
        const Message m = messageFromJson(o, kReceiptsOff);
        QVERIFY(!m.readCount && !m.memberCount);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, messageFromJson(o, kReceiptsOn));
    }

    void messageFields()
    {
        const Message m = messageFromJson(obj(R"({"id": "65f1a2b3c4d5e6f708192a3b", "conversation_id": 99,
            "sender_id": "7", "content": "report", "type": 4, "file_name": "a.pdf", "file_size": 2048.9,
            "reply": {"id": "q1", "type": 2, "content": "/u/p.png"},
            "red_packet": {"packet_id": 77}, "created_at": "2024-05-01T10:03:04+08:00"})"),
            kReceiptsOn);
        QCOMPARE(m.id, QStringLiteral("65f1a2b3c4d5e6f708192a3b"));
        QCOMPARE(m.conversationId, QStringLiteral("99"));
        QCOMPARE(m.content, QStringLiteral("report"));
        QCOMPARE(m.type, MessageType::file);
        QCOMPARE(m.fileName, std::optional<QString>("a.pdf"));
        // The size is cut to whole bytes, 2048.9 giving 2048.
        QCOMPARE(m.fileSize, std::optional<qint64>(2048));
        // Type 2 maps to an image, and the missing unavailable flag reads as false.
        QCOMPARE(m.reply,
            (std::optional<ReplyPreview>(ReplyPreview{"q1", MessageType::image, "/u/p.png", false})));
        QCOMPARE(m.redPacket, std::optional<RedPacketData>(RedPacketData::bareReference("77")));
        // The fixture gives only the packet id; the count and the status of 1 come from
        // bareReference().
        QCOMPARE(m.redPacket->remainingCount, 1);
        QCOMPARE(m.redPacket->status, 1);
        // 10:03:04 at +08:00 is the same moment as 02:03:04 UTC.
        QCOMPARE(m.createdAt.toMSecsSinceEpoch(),
            QDateTime(QDate(2024, 5, 1), QTime(2, 3, 4), QTimeZone::utc()).toMSecsSinceEpoch());
        QCOMPARE(m.createdAt.offsetFromUtc(), 8 * 3600); // held in local time (tests run in Asia/Shanghai)
        // Receipts are on here, but the fixture has no counts, and they must stay empty and not
        // become zero.
        QVERIFY(!m.readCount && !m.memberCount);
    }

    void messageIgnoredKindsAndDefaults()
    {
        const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), QTimeZone::utc());
        // A message without a usable time takes the current one. The clock is pinned because two
        // readings of a running clock could differ by a millisecond and break the compares below.
        ScopedClock clock(now);
        const char *fixtures[] = {
            "{}",
            R"({"content": 5, "file_name": 5, "file_size": "5", "created_at": 5, "red_packet": "p", "reply": "q"})",
            R"({"file_name": "", "created_at": "yesterday", "red_packet": {}, "reply": {"id": ""}})",
            R"({"created_at": "", "red_packet": {"packet_id": ""}, "reply": {"content": "x"}})",
            R"({"created_at": null, "red_packet": {"packet_id": null}, "reply": {"id": null}})",
        };
        // The fixtures go through missing keys, wrong kinds, empty values and nulls, and none may
        // throw. A message's content, file fields, time, packet and quote are therefore lenient,
        // unlike its type and status.
        for (const char *fixture : fixtures) {
            const Message m = messageFromJson(obj(fixture), kReceiptsOn);
            QCOMPARE(m.id, QStringLiteral("null"));
            QCOMPARE(m.senderId, QStringLiteral("null"));
            // Unlike id and sender, a missing conversation id is an empty text and not "null".
            QCOMPARE(m.conversationId, QString());
            QVERIFY(m.content.isEmpty());
            QVERIFY(!m.fileName && !m.fileSize && !m.redPacket && !m.reply);
            QCOMPARE(m.createdAt, Clock::now());
            // The compare above ties the time to the clock; this one shows that the clock stood at
            // the pinned moment.
            QCOMPARE(m.createdAt.toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
        }
    }

    void idsInAnyKind_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::newRow("text") << R"({"id": "65f1a2b3c4d5e6f708192a3b"})"
                              << "65f1a2b3c4d5e6f708192a3b";
        QTest::newRow("number") << R"({"id": 12})"
                                << "12";
        // Fifteen digits must be written out in full; a default number format would switch to an
        // exponent and spoil the id.
        QTest::newRow("large number") << R"({"id": 123456789012345})"
                                      << "123456789012345";
        // 12.0 and 12 must give the same id, or one record would be known under two keys.
        QTest::newRow("whole fraction") << R"({"id": 12.0})"
                                        << "12";
        QTest::newRow("absent") << "{}"
                                << "null";
        QTest::newRow("null") << R"({"id": null})"
                              << "null";
        QTest::newRow("bool") << R"({"id": true})"
                              << "true";
    }
    void idsInAnyKind()
    {
        QFETCH(QString, json);
        QFETCH(QString, id);
        const QJsonObject o = obj(json.toUtf8().constData());
        // One object goes through three readers, so the id rule cannot drift apart between users,
        // chats and messages.
        QCOMPARE(userFromProfile(o).id, id);
        QCOMPARE(chatFromJson(o, kReceiptsOn).id, id);
        QCOMPARE(messageFromJson(o, kReceiptsOn).id, id);
    }

    void wrongKindFailsTheWholeRead_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QString>("json");
        // The wrappers give the readers one signature and drop the record, since only the
        // exception matters here.
        const Reader user = [](const QJsonObject &o) { userFromProfile(o); };
        const Reader friendRead = [](const QJsonObject &o) { userFromFriend(o); };
        const Reader chat = [](const QJsonObject &o) { chatFromJson(o, kReceiptsOn); };
        const Reader message = [](const QJsonObject &o) { messageFromJson(o, kReceiptsOn); };
        const Reader hit = [](const QJsonObject &o) { MessageSearchHit::fromJson(o); };
        QTest::newRow("user nickname 1") << user << R"({"nickname": 1})";
        QTest::newRow("user im_number number") << user << R"({"im_number": 10000001})";
        QTest::newRow("user username bool") << user << R"({"username": false})";
        QTest::newRow("user avatar_color number") << user << R"({"avatar_color": 3390})";
        QTest::newRow("user avatar bool") << user << R"({"avatar": true})";
        QTest::newRow("user bio list") << user << R"({"bio": []})";
        QTest::newRow("user phone object") << user << R"({"phone": {}})";
        QTest::newRow("user last_seen_at number") << user << R"({"last_seen_at": 1714528984})";
        QTest::newRow("friend remark number") << friendRead << R"({"remark": 1})";
        // The friend reader applies the user rules as well, so a bad nickname fails it just like a
        // bad remark.
        QTest::newRow("friend nickname number") << friendRead << R"({"nickname": 1})";
        QTest::newRow("chat title 5") << chat << R"({"title": 5})";
        QTest::newRow("chat unread_count text") << chat << R"({"unread_count": "3"})";
        QTest::newRow("chat type text") << chat << R"({"type": "2"})";
        QTest::newRow("chat subtitle bool") << chat << R"({"subtitle": false})";
        QTest::newRow("chat avatar_color number") << chat << R"({"avatar_color": 0})";
        QTest::newRow("chat external_id number") << chat << R"({"external_id": 1})";
        // The error comes from the nested message and passes through the chat reader without being
        // caught.
        QTest::newRow("chat last message wrong inside") << chat << R"({"last_message": {"type": "1"}})";
        QTest::newRow("message type text") << message << R"({"type": "1"})";
        QTest::newRow("message status text") << message << R"({"status": "2"})";
        QTest::newRow("message read_count text") << message << R"({"read_count": "2"})";
        QTest::newRow("message member_count bool") << message << R"({"member_count": true})";
        QTest::newRow("message quote type text") << message << R"({"reply": {"id": "q", "type": "1"}})";
        // Strict here, although a number as the content of the message itself is ignored.
        QTest::newRow("message quote content number") << message << R"({"reply": {"id": "q", "content": 5}})";
        QTest::newRow("hit snippet number") << hit << R"({"snippet": 5})";
        QTest::newRow("hit conversation_id number") << hit << R"({"conversation_id": 5})";
        QTest::newRow("hit conversation_title list") << hit << R"({"conversation_title": []})";
        // A hit checks the kind of fields it does not keep: message_id and the ones below are
        // absent from the record compared in searchHit(), yet a wrong kind still fails the read.
        QTest::newRow("hit message_id number") << hit << R"({"message_id": 5})";
        QTest::newRow("hit avatar number") << hit << R"({"avatar": 5})";
        QTest::newRow("hit avatar_color number") << hit << R"({"avatar_color": 5})";
        QTest::newRow("hit sender_name number") << hit << R"({"sender_name": 5})";
        QTest::newRow("hit created_at number") << hit << R"({"created_at": 5})";
        QTest::newRow("hit conversation_type text") << hit << R"({"conversation_type": "1"})";
        QTest::newRow("hit type text") << hit << R"({"type": "1"})";
    }
    void wrongKindFailsTheWholeRead()
    {
        QFETCH(Reader, reader);
        QFETCH(QString, json);
        // A bad fixture would abort inside obj() and not throw, so it cannot be mistaken for the
        // expected error.
        QVERIFY_THROWS_EXCEPTION(JsonKindError, reader(obj(json.toUtf8().constData())));
    }

    void searchHit()
    {
        const MessageSearchHit hit = MessageSearchHit::fromJson(
            obj(R"({"conversation_id": "c1", "conversation_title": "Team", "snippet": "…deploy…",
                "message_id": "m1", "avatar": null, "avatar_color": "fff", "sender_name": "Kim",
                "created_at": "2024-05-01T00:00:00Z", "conversation_type": 2, "type": 1, "sender_id": {"x": 1}})"));
        // Only the conversation, its title and the snippet are kept. The object given as sender_id
        // does not throw, so that field is not checked, and neither is the short colour "fff"
        // refused.
        QCOMPARE(hit, (MessageSearchHit{"c1", "Team", "…deploy…"}));
        QCOMPARE(MessageSearchHit::fromJson(QJsonObject()), MessageSearchHit());
    }

    void quoteReader_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("id");
        QTest::addColumn<std::optional<MessageType>>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QString>("label");
        using T = std::optional<MessageType>;
        QTest::newRow("not an object") << R"("q1")" << false << "" << T() << "" << false << "";
        QTest::newRow("list") << R"([{"id": "q1"}])" << false << "" << T() << "" << false << "";
        // A quote needs an id. Missing, empty and null ids all give no quote, so the "null" text
        // used for record ids never appears here.
        QTest::newRow("without id") << R"({"type": 1, "content": "x"})" << false << "" << T() << "" << false
                                    << "";
        QTest::newRow("empty id") << R"({"id": "", "type": 1})" << false << "" << T() << "" << false << "";
        QTest::newRow("null id") << R"({"id": null})" << false << "" << T() << "" << false << "";
        QTest::newRow("text") << R"({"id": "q1", "type": 1, "content": "hi"})" << true << "q1"
                              << T(MessageType::text) << "hi" << false << "hi";
        // An image has no text to show, so its label is a fixed word.
        QTest::newRow("numeric id") << R"({"id": 5, "type": 2})" << true << "5" << T(MessageType::image) << ""
                                    << false << "图片";
        // A type without a match leaves the optional empty but keeps the quote. The label is then
        // a general word, even though there is content.
        QTest::newRow("type 7 has no type")
            << R"({"id": "q1", "type": 7, "content": "x"})" << true << "q1" << T() << "x" << false << "消息";
        QTest::newRow("type 0 has no type")
            << R"({"id": "q1", "type": 0})" << true << "q1" << T() << "" << false << "消息";
        // The unavailable flag wins over the content: "hi" is still stored, but the label does not
        // show it.
        QTest::newRow("unavailable") << R"({"id": "q1", "type": 1, "content": "hi", "unavailable": true})"
                                     << true << "q1" << T(MessageType::text) << "hi" << true
                                     << "引用内容已不可见";
        // The string "true" is not the JSON value true, so the quote stays available.
        QTest::newRow("unavailable only for true")
            << R"({"id": "q1", "unavailable": "true"})" << true << "q1" << T() << "" << false << "消息";
    }
    void quoteReader()
    {
        QFETCH(QString, json);
        QFETCH(bool, present);
        const auto quote = ReplyPreview::tryParse(value(json.toUtf8().constData()));
        QCOMPARE(quote.has_value(), present);
        // The remaining columns of such rows are only fillers, so they are not fetched or
        // compared.
        if (!present)
            return;
        QFETCH(QString, id);
        QFETCH(std::optional<MessageType>, type);
        QFETCH(QString, content);
        QFETCH(bool, unavailable);
        QFETCH(QString, label);
        QCOMPARE(quote->id, id);
        QCOMPARE(quote->type, type);
        QCOMPARE(quote->content, content);
        QCOMPARE(quote->unavailable, unavailable);
        QCOMPARE(quote->label(), label);
    }

    void quoteWriter()
    {
        const ReplyPreview full{"q1", MessageType::sticker, "😀", true};
        // The sticker type is written as its number, 5, and the flag is written because it is
        // true.
        QCOMPARE(full.toJson(), obj(R"({"id": "q1", "type": 5, "content": "😀", "unavailable": true})"));
        const ReplyPreview bare{"q2", std::nullopt, "", false};
        // A missing type and a false flag are left out, while the content is written even when
        // empty.
        QCOMPARE(bare.toJson(), obj(R"({"id": "q2", "content": ""})"));
        // Both quotes must survive writing and reading, which shows that the keys left out read
        // back as the values they stood for.
        for (const ReplyPreview &q : {full, bare})
            QCOMPARE(ReplyPreview::tryParse(q.toJson()), std::optional<ReplyPreview>(q));
    }
};

QTEST_GUILESS_MAIN(TstRecordReaders)
#include "tst_record_readers.moc"
