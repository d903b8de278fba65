/*
 * Checks ChatHistoryStore, which keeps a user's recent messages, hidden message ids and drafts as
 * rows of a key-value store. Each test gets a fresh temporary store in init(), and the static
 * ChatHistoryStore calls work on the same rows that kv() shows. So a test can save through
 * ChatHistoryStore and look at the raw row, or plant a raw row by hand and look at what is read
 * back. Rows are keyed by kind, user and conversation, such as chat_msgs_77_c1, and several tests
 * use users 7 and 77 because one id is the start of the other.
 */
#include "mobile/core/io/chat_history_store.h"
#include "mobile/models/clock.h"
#include "support/temp_key_value_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <random>

// Lets Message travel through QVariant as a test data column. It has to stand outside any
// namespace and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Message)

namespace {

const QString kUser = QStringLiteral("7");
const QString kChat = QStringLiteral("65f0c0ffee0000000000c001");
const QDateTime kBase(QDate(2024, 3, 5), QTime(6, 7, 8, 9), QTimeZone::utc());

Message message(const QString &id, const QDateTime &createdAt)
{
    Message m;
    m.id = id;
    m.conversationId = kChat;
    m.senderId = QStringLiteral("12");
    m.content = QStringLiteral("hi ") + id;
    m.createdAt = createdAt;
    return m;
}

QStringList idsOf(const QList<Message> &messages)
{
    QStringList ids;
    for (const Message &m : messages)
        ids.append(m.id);
    return ids;
}

// Every row of the table, to show that an operation left it exactly as it was.
QMap<QString, QString> snapshot(KeyValueStore &kv)
{
    QMap<QString, QString> rows;
    for (const QString &key : kv.keysWithPrefix(QString())) {
        // The prefixes tell a text row from a list row, so a row that changed its kind also shows
        // up as a difference.
        if (auto t = kv.text(key))
            rows.insert(key, QStringLiteral("text:") + *t);
        else
            rows.insert(
                key, QStringLiteral("list:") + kv.list(key).value_or(QStringList()).join(QLatin1Char('|')));
    }
    return rows;
}

// The stored form of baseMessage(), so change the two together. It has no type or status, and
// reading it back has to give Message's defaults for both.
QJsonObject baseEntry()
{
    return QJsonObject{{"id", "m1"}, {"conversation_id", "c1"}, {"sender_id", "12"}, {"content", "hello"},
        {"created_at", "2024-03-05T06:07:08.009Z"}};
}

Message baseMessage()
{
    Message m;
    m.id = QStringLiteral("m1");
    m.conversationId = QStringLiteral("c1");
    m.senderId = QStringLiteral("12");
    m.content = QStringLiteral("hello");
    m.createdAt = kBase;
    return m;
}

QJsonObject with(QJsonObject o, const QString &key, const QJsonValue &value)
{
    // Undefined stands for a missing key. A JSON null is a value and would be inserted.
    if (value.isUndefined())
        o.remove(key);
    else
        o.insert(key, value);
    return o;
}

} // namespace

class TstChatHistoryStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TempKeyValueStore> _temp;
    KeyValueStore &kv() { return _temp->store(); }

    QList<Message> readBack(const QString &user = kUser, const QString &chat = kChat)
    {
        return ChatHistoryStore::read(user, chat);
    }

private slots:
    void init() { _temp = std::make_unique<TempKeyValueStore>(); }
    // Drops the old store before init() builds the next; the assignment there alone would build
    // the new one while the old is still alive.
    void cleanup() { _temp.reset(); }

    void saveKeepsTheNewestOldestFirst_data()
    {
        QTest::addColumn<QList<Message>>("given");
        QTest::addColumn<QStringList>("stored");

        // Ids 0 to 50, one second apart: one more than the limit of 50, so id 0, the oldest, has
        // to fall out and 1 to 50 remain.
        QList<Message> inOrder;
        QStringList newest50;
        for (int i = 0; i < 51; ++i) {
            inOrder.append(message(QString::number(i), kBase.addSecs(i)));
            if (i > 0)
                newest50.append(QString::number(i));
        }
        QList<Message> reversed(inOrder.rbegin(), inOrder.rend());
        QList<Message> shuffled = inOrder;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(42));
        QTest::newRow("51 in order") << inOrder << newest50;
        QTest::newRow("51 newest first") << reversed << newest50;
        QTest::newRow("51 shuffled") << shuffled << newest50;

        // Offsets do not fool the order: 10:00+08:00 is 02:00 UTC, before 03:00 UTC.
        const QDateTime early(QDate(2024, 1, 1), QTime(10, 0), QTimeZone(8 * 3600));
        const QDateTime late(QDate(2024, 1, 1), QTime(3, 0), QTimeZone::utc());
        QTest::newRow("mixed zones") << QList<Message>{message("late", late), message("early", early)}
                                     << QStringList{"early", "late"};
        // b and a share a time and stay in the order given, not sorted by id; c is one second
        // older and comes first.
        QTest::newRow("equal times keep their order")
            << QList<Message>{message("b", kBase), message("a", kBase), message("c", kBase.addSecs(-1))}
            << QStringList{"c", "b", "a"};
    }

    void saveKeepsTheNewestOldestFirst()
    {
        QFETCH(QList<Message>, given);
        QFETCH(QStringList, stored);
        ChatHistoryStore::save(kUser, kChat, given);
        QCOMPARE(idsOf(readBack()), stored);
    }

    void savingNothingRemovesTheKey()
    {
        const QString other = QStringLiteral("65f0c0ffee0000000000c002");
        ChatHistoryStore::save(kUser, kChat, {message("a", kBase)});
        ChatHistoryStore::save(kUser, other, {message("b", kBase)});
        QCOMPARE(ChatHistoryStore::count(kUser), 2);

        // An empty list takes the row away instead of storing an empty array; the other
        // conversation stays, so the count goes from 2 to 1.
        ChatHistoryStore::save(kUser, kChat, {});
        QVERIFY(!kv().contains(ChatHistoryStore::_key(kUser, kChat)));
        QCOMPARE(ChatHistoryStore::count(kUser), 1);
        QVERIFY(readBack().isEmpty());
    }

    // Compares the raw text, because a parsed QJsonObject sorts its keys and would hide a changed
    // order.
    void storedTextKeepsTheDocumentedKeyOrder()
    {
        Message full = baseMessage();
        // 14:07:08.009 at +08:00 is 06:07:08.009 UTC, the form expected in the text.
        full.createdAt = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 8, 9), QTimeZone(8 * 3600));
        full.type = MessageType::file;
        full.status = MessageStatus::read;
        full.fileName = QStringLiteral("报告.pdf");
        // Above the 32-bit range, so a narrower integer on the way would change it.
        full.fileSize = 5000000000LL;
        full.reply = ReplyPreview{QStringLiteral("q1"), MessageType::image, QStringLiteral("x"), true};
        full.redPacket = RedPacketData::bareReference(QStringLiteral("p9"));
        full.readCount = 3;
        // Zero is a known count and is written, while bare has no counts and gets no such keys.
        full.memberCount = 0;
        Message bare = baseMessage();
        bare.id = QStringLiteral("m2");
        bare.content = QStringLiteral("say \"hi\"\n");
        // A quote without a type and with unavailable false leaves both keys out, but writes its
        // empty content.
        bare.reply = ReplyPreview{QStringLiteral("q2"), std::nullopt, QString(), false};

        ChatHistoryStore::save(kUser, kChat, {full, bare});
        // Unset fields differ in form: file_name and file_size are written as null, while
        // packet_id, read_count and member_count are left out. Both messages have the same moment,
        // so they stay in the order given. The @ holds the place of bare's content and occurs
        // nowhere else in the text.
        QString expected = QStringLiteral(
            R"([{"id":"m1","conversation_id":"c1","sender_id":"12","content":"hello",)"
            R"("created_at":"2024-03-05T06:07:08.009Z","type":4,"status":4,"file_name":"报告.pdf",)"
            R"("file_size":5000000000,"reply":{"id":"q1","type":2,"content":"x","unavailable":true},)"
            R"("packet_id":"p9","read_count":3,"member_count":0},)"
            R"({"id":"m2","conversation_id":"c1","sender_id":"12","content":@,)"
            R"("created_at":"2024-03-05T06:07:08.009Z","type":1,"status":2,"file_name":null,"file_size":null,)"
            R"("reply":{"id":"q2","content":""}}])");
        // Escapes as any JSON writer makes them.
        expected.replace(QLatin1Char('@'), QStringLiteral("\"say \\\"hi\\\"\\n\""));
        QCOMPARE(kv().text(ChatHistoryStore::_key(kUser, kChat)).value_or(QString()), expected);
    }

    void fullMessageRoundTrips()
    {
        Message full = baseMessage();
        full.createdAt = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999), QTimeZone(8 * 3600));
        full.type = MessageType::redPacket;
        full.status = MessageStatus::delivered;
        full.fileName = QStringLiteral("a.png");
        full.fileSize = 12;
        full.reply = ReplyPreview{QStringLiteral("q1"), MessageType::voice, QStringLiteral("v"), false};
        full.redPacket = RedPacketData::bareReference(QStringLiteral("p1"));
        full.readCount = 2;
        full.memberCount = 5;
        Message plain = message(QStringLiteral("m2"), kBase.addSecs(1));

        // plain is given first but is months newer, so full has to come back at index 0.
        ChatHistoryStore::save(kUser, kChat, {plain, full});
        const QList<Message> back = readBack();
        QCOMPARE(back.size(), 2);
        // QDateTime compares moments and not zones, so a time read back in another zone can still
        // be equal; the zone gets its own check below.
        QCOMPARE(back[0], full);
        QCOMPARE(back[1], plain);
        // Read back in the client's local time.
        QCOMPARE(back[0].createdAt.timeZone(), Clock::zone());
    }

    void cachedEntriesReadBack_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<Message>("expected");

        const Message base = baseMessage();
        // Has to be the same moment as the ScopedClock in cachedEntriesReadBack(), as the rows
        // with no usable time expect it.
        const QDateTime now(QDate(2030, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
        auto changed = [&](auto f) {
            Message m = base;
            f(m);
            return m;
        };
        const QJsonValue absent(QJsonValue::Undefined);

        QTest::newRow("no type, no status") << baseEntry() << base;
        // 9 is read as redPacket, while 0 in the next row falls back to the default type.
        QTest::newRow("type 9") << with(baseEntry(), "type", 9)
                                << changed([](Message &m) { m.type = MessageType::redPacket; });
        QTest::newRow("type 0") << with(baseEntry(), "type", 0) << base;
        QTest::newRow("type 2.9 is cut")
            << with(baseEntry(), "type", 2.9) << changed([](Message &m) { m.type = MessageType::image; });
        // Status is held to the ends of its range instead of falling back to the default: 7
        // becomes read, which is stored as 4, and -3 becomes sending.
        QTest::newRow("status 7") << with(baseEntry(), "status", 7)
                                  << changed([](Message &m) { m.status = MessageStatus::read; });
        QTest::newRow("status -3") << with(baseEntry(), "status", -3)
                                   << changed([](Message &m) { m.status = MessageStatus::sending; });
        QTest::newRow("time with offset")
            << with(baseEntry(), "created_at", "2024-03-05T14:07:08.009+08:00") << base;
        QTest::newRow("time without milliseconds") << with(baseEntry(), "created_at",
            "2024-03-05T06:07:08Z") << changed([](Message &m) { m.createdAt = kBase.addMSecs(-9); });
        QTest::newRow("time with microseconds")
            << with(baseEntry(), "created_at", "2024-03-05T06:07:08.009123Z") << base;
        // A message whose time is unreadable or missing is kept and gets the current time from the
        // clock.
        QTest::newRow("unreadable time") << with(baseEntry(), "created_at", "yesterday")
                                         << changed([&](Message &m) { m.createdAt = now; });
        QTest::newRow("no time") << with(baseEntry(), "created_at", absent)
                                 << changed([&](Message &m) { m.createdAt = now; });
        // Ids may be stored as numbers: 42 becomes "42". A missing sender gives an empty id and
        // does not cost the message.
        QTest::newRow("ids of any kind")
            << with(with(baseEntry(), "conversation_id", 42), "sender_id", absent) << changed([](Message &m) {
                   m.conversationId = QStringLiteral("42");
                   m.senderId = QString();
               });
        // Unlike the ids, content is not converted: a number gives an empty text.
        QTest::newRow("content not a text")
            << with(baseEntry(), "content", 5) << changed([](Message &m) { m.content = QString(); });
        // Both count as unset: an empty name is the same as none, and a size given as text is not
        // converted.
        QTest::newRow("empty file name, size as text")
            << with(with(baseEntry(), "file_name", ""), "file_size", "12") << base;
        // 2.5 becomes 2. A count of 0 is set to 0, which is not the same as having no count.
        QTest::newRow("counts cut to integers")
            << with(with(baseEntry(), "read_count", 2.5), "member_count", 0) << changed([](Message &m) {
                   m.readCount = 2;
                   m.memberCount = 0;
               });
        // An unknown type number costs the quote only its type. The text "true" is not a JSON
        // true, so unavailable stays false.
        QTest::newRow("quote of unknown type")
            << with(baseEntry(), "reply", QJsonObject{{"id", "q"}, {"type", 7}, {"unavailable", "true"}})
            << changed([](Message &m) {
                   m.reply = ReplyPreview{QStringLiteral("q"), std::nullopt, QString(), false};
               });
        // A type that is no number drops the whole quote, yet the message around it stays.
        QTest::newRow("quote of the wrong kind keeps the message")
            << with(baseEntry(), "reply", QJsonObject{{"id", "q"}, {"type", "image"}}) << base;
        QTest::newRow("quote without id")
            << with(baseEntry(), "reply", QJsonObject{{"content", "x"}}) << base;
        // 0 is a usable id here and becomes "0", while an empty id, as in the next row, gives no
        // packet.
        QTest::newRow("packet id of any kind")
            << with(baseEntry(), "packet_id", 0)
            << changed([](Message &m) { m.redPacket = RedPacketData::bareReference(QStringLiteral("0")); });
        QTest::newRow("empty packet id") << with(baseEntry(), "packet_id", "") << base;
    }

    void cachedEntriesReadBack()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(Message, expected);
        // Lives until the end of the function, so the read below falls back to this fixed moment.
        ScopedClock clock(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
        // Goes around save(), so that entries it would not write itself can be read.
        kv().setText(ChatHistoryStore::_key(kUser, kChat),
            QString::fromUtf8(QJsonDocument(QJsonArray{entry}).toJson()));
        const QList<Message> back = readBack();
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0], expected);
    }

    void unreadableEntriesAreLeftOut_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("ids");
        // An id that is not empty is enough to keep an entry: {"id":"ok"} has nothing else. Bad
        // neighbours are skipped one by one and do not spoil the array.
        QTest::newRow("non-objects and empty ids")
            << R"([1, "x", null, [], {"content":"no id"}, {"id":""}, {"id":null}, {"id":"ok"}])"
            << QStringList{"ok"};
        QTest::newRow("not an array") << R"({"id":"m1"})" << QStringList{};
        QTest::newRow("not JSON") << "[{\"id\":" << QStringList{};
        QTest::newRow("empty text") << "" << QStringList{};
    }

    void unreadableEntriesAreLeftOut()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, ids);
        kv().setText(ChatHistoryStore::_key(kUser, kChat), stored);
        QCOMPARE(idsOf(readBack()), ids);
    }

    void upsertReplacesOrAddsAndCutsTo50()
    {
        QList<Message> fifty;
        for (int i = 0; i < 50; ++i)
            fifty.append(message(QString::number(i), kBase.addSecs(i)));
        ChatHistoryStore::save(kUser, kChat, fifty);

        // Same id and time as the stored message 10, so it has to take that one's place at index
        // 10, with the size still 50.
        Message edited = message(QStringLiteral("10"), kBase.addSecs(10));
        edited.status = MessageStatus::read;
        ChatHistoryStore::upsert(kUser, kChat, edited);
        QList<Message> back = readBack();
        QCOMPARE(back.size(), 50);
        QCOMPARE(back[10], edited);

        // An unknown id is added: 51 messages are cut back to 50, id 0 goes and id 1 becomes the
        // oldest.
        ChatHistoryStore::upsert(kUser, kChat, message(QStringLiteral("new"), kBase.addSecs(100)));
        back = readBack();
        QCOMPARE(back.size(), 50);
        QCOMPARE(back.first().id, QStringLiteral("1"));
        QCOMPARE(back.last().id, QStringLiteral("new"));

        ChatHistoryStore::upsert(QStringLiteral("8"), kChat, message(QStringLiteral("x"), kBase));
        QCOMPARE(idsOf(readBack(QStringLiteral("8"))), QStringList{"x"});
    }

    void removeDropsMessagesAndHiddenButKeepsTheDraft()
    {
        ChatHistoryStore::save(kUser, kChat, {message("a", kBase)});
        ChatHistoryStore::saveHidden(kUser, kChat, {QStringLiteral("a")});
        ChatHistoryStore::saveDraft(kUser, kChat, QStringLiteral("draft"));
        ChatHistoryStore::remove(kUser, kChat);
        QVERIFY(readBack().isEmpty());
        QVERIFY(ChatHistoryStore::readAllHidden(kUser).isEmpty());
        QCOMPARE(ChatHistoryStore::readDrafts(kUser).value(kChat), QStringLiteral("draft"));
    }

    void hiddenIdsPerUserAndConversation()
    {
        using Hidden = QHash<QString, QSet<QString>>;
        ChatHistoryStore::saveHidden("7", "c1", {"m1", "m2"});
        // Empty ids are dropped: c2 keeps only m3, and c3 has nothing left and does not show up in
        // the result.
        ChatHistoryStore::saveHidden("7", "c2", {"", "m3"});
        ChatHistoryStore::saveHidden("7", "c3", {""});
        // 7 is the start of 77, so a prefix search for user 7 has to include the underscore after
        // the id, or these rows would be taken for its own.
        ChatHistoryStore::saveHidden("77", "c1", {"other"});
        QCOMPARE(
            kv().list(ChatHistoryStore::_hiddenKey("7", "c1")), std::optional<QStringList>({"m1", "m2"}));
        // Written by hand: a key with nothing after the prefix, and a text where a list belongs.
        kv().setList(QStringLiteral("chat_hidden_7_"), {"stray"});
        kv().setText(QStringLiteral("chat_hidden_7_c4"), QStringLiteral("m4"));

        // The stray key names no conversation and c4 holds a text instead of a list; both are
        // passed over.
        QCOMPARE(ChatHistoryStore::readAllHidden("7"),
            (Hidden{{"c1", {"m1", "m2"}}, {"c2", {"m3"}}}));
        QCOMPARE(ChatHistoryStore::readAllHidden("77"), (Hidden{{"c1", {"other"}}}));

        ChatHistoryStore::saveHidden("7", "c1", {});
        QVERIFY(!kv().contains(ChatHistoryStore::_hiddenKey("7", "c1")));
        ChatHistoryStore::clearHidden("7", "c2");
        QVERIFY(!kv().contains(ChatHistoryStore::_hiddenKey("7", "c2")));
        QCOMPARE(ChatHistoryStore::readAllHidden("77"), (Hidden{{"c1", {"other"}}}));
    }

    void draftsAreTrimmedAndNeverBlank()
    {
        ChatHistoryStore::saveDraft("7", "c1", QStringLiteral("  hello \n"));
        QCOMPARE(kv().text(ChatHistoryStore::_draftKey("7", "c1")), std::optional<QString>("hello"));
        ChatHistoryStore::saveDraft("7", "c2", QStringLiteral("second"));
        ChatHistoryStore::saveDraft("77", "c1", QStringLiteral("other user"));

        ChatHistoryStore::saveDraft("7", "c2", QStringLiteral(" \t\n "));
        QVERIFY(!kv().contains(ChatHistoryStore::_draftKey("7", "c2")));
        // Written by hand: blank, empty rest, and a list where a text belongs.
        kv().setText(QStringLiteral("chat_draft_7_c3"), QStringLiteral("   "));
        kv().setText(QStringLiteral("chat_draft_7_"), QStringLiteral("stray"));
        kv().setList(QStringLiteral("chat_draft_7_c4"), {"x"});

        // Reading filters too: it leaves out the blank c3, the key without a conversation and the
        // list in c4, none of which came from saveDraft().
        QCOMPARE(
            ChatHistoryStore::readDrafts("7"), (QHash<QString, QString>{{"c1", "hello"}}));
        QCOMPARE(ChatHistoryStore::readDrafts("77"),
            (QHash<QString, QString>{{"c1", "other user"}}));
    }

    void clearUserDropsOnlyThatUsersKeys()
    {
        for (const QString &user : {QStringLiteral("7"), QStringLiteral("77")}) {
            ChatHistoryStore::save(user, "c1", {message("a", kBase)});
            ChatHistoryStore::save(user, "c2", {message("b", kBase)});
            ChatHistoryStore::saveHidden(user, "c1", {"a"});
            ChatHistoryStore::saveDraft(user, "c3", "d");
        }
        kv().setText(QStringLiteral("user_token"), QStringLiteral("t"));
        QCOMPARE(ChatHistoryStore::count("7"), 2);

        ChatHistoryStore::clearUser("7");
        // The empty prefix lists every key, compared here in sorted order. The rows of user 77
        // stay although that id starts with 7, and so does user_token, which is no chat row.
        QCOMPARE(kv().keysWithPrefix(QString()),
            (QStringList{"chat_draft_77_c3", "chat_hidden_77_c1", "chat_msgs_77_c1", "chat_msgs_77_c2",
                "user_token"}));
        QCOMPARE(ChatHistoryStore::count("7"), 0);
        QCOMPARE(ChatHistoryStore::count("77"), 2);
    }

    // Clearing the cache leaves nothing of it readable on disk: not in the database, where the rows are
    // overwritten, and not in the log, which is copied back and emptied.
    void clearedCacheLeavesNoBytesOnDisk_data()
    {
        QTest::addColumn<bool>("everything"); // clearUser, else clearMessages
        QTest::newRow("cached messages") << false;
        QTest::newRow("everything of the user") << true;
    }
    void clearedCacheLeavesNoBytesOnDisk()
    {
        QFETCH(bool, everything);
        Message m = message("a", kBase);
        m.content = QStringLiteral("cached-secret-5e1f");
        ChatHistoryStore::save(kUser, "c1", {m});
        ChatHistoryStore::saveDraft(kUser, "c2", QStringLiteral("draft-secret-77ab"));
        // Without finding both texts on disk first, their absence later would prove nothing.
        QVERIFY(_temp->bytesOnDisk().contains("cached-secret-5e1f"));
        QVERIFY(_temp->bytesOnDisk().contains("draft-secret-77ab"));

        if (everything)
            ChatHistoryStore::clearUser(kUser);
        else
            ChatHistoryStore::clearMessages(kUser);
        QVERIFY(!_temp->bytesOnDisk().contains("cached-secret-5e1f"));
        // clearMessages() keeps drafts, so the draft's bytes have to stay after it and go only
        // with clearUser().
        QCOMPARE(_temp->bytesOnDisk().contains("draft-secret-77ab"), !everything);
        QCOMPARE(ChatHistoryStore::readDrafts(kUser).size(), everything ? 0 : 1);
    }

    void emptyIdsTouchAndReadNothing_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("chat");
        QTest::newRow("empty user") << ""
                                    << "c1";
        QTest::newRow("empty conversation") << "7"
                                            << "";
        QTest::newRow("both empty") << ""
                                    << "";
    }

    void emptyIdsTouchAndReadNothing()
    {
        QFETCH(QString, user);
        QFETCH(QString, chat);
        // Rows that an unguarded call would find or hit under the keys it would form.
        for (const QString &u : {QStringLiteral("7"), QString()}) {
            for (const QString &c : {QStringLiteral("c1"), QString()}) {
                kv().setText(ChatHistoryStore::_key(u, c), R"([{"id":"m1"}])");
                kv().setList(ChatHistoryStore::_hiddenKey(u, c), {"m1"});
                kv().setText(ChatHistoryStore::_draftKey(u, c), "draft");
            }
        }
        // For an empty user, clearUser() and the calls that read all rows would search for
        // prefixes such as chat_msgs__, which match these.
        kv().setText(QStringLiteral("chat_msgs__x"), R"([{"id":"m1"}])");
        kv().setList(QStringLiteral("chat_hidden__x"), {"m1"});
        kv().setText(QStringLiteral("chat_draft__x"), "draft");
        const auto before = snapshot(kv());

        // save(), saveHidden() and saveDraft() are each called with something to store and with
        // nothing, since the empty form would remove a row instead of writing one.
        ChatHistoryStore::save(user, chat, {message("n", kBase)});
        ChatHistoryStore::save(user, chat, {});
        ChatHistoryStore::upsert(user, chat, message("n", kBase));
        ChatHistoryStore::remove(user, chat);
        ChatHistoryStore::saveHidden(user, chat, {"n"});
        ChatHistoryStore::saveHidden(user, chat, {});
        ChatHistoryStore::clearHidden(user, chat);
        ChatHistoryStore::saveDraft(user, chat, "new");
        ChatHistoryStore::saveDraft(user, chat, " ");
        QVERIFY(readBack(user, chat).isEmpty());
        // These calls take only a user. With user 7 they would rightly find and delete rows, so
        // they run only when the user is empty.
        if (user.isEmpty()) {
            ChatHistoryStore::clearUser(user);
            QVERIFY(ChatHistoryStore::readAllHidden(user).isEmpty());
            QVERIFY(ChatHistoryStore::readDrafts(user).isEmpty());
            QCOMPARE(ChatHistoryStore::count(user), 0);
        }
        QCOMPARE(snapshot(kv()), before);
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc file has to be included after
// the class, because a Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstChatHistoryStore)
#include "tst_chat_history_store.moc"
