/*
 * Feeds socket frames and direct calls into an ImProvider that holds two prepared conversations,
 * and checks what it then reports. TwoChats builds the starting state, and its apply() turns one
 * frame into the ChangeSet carried by changedParts, which the table-driven test compares part by
 * part. The other tests check that changes made in one turn share an emission, and that the notice
 * model moves by row insertions and removals. Notifications come from the event loop, so a test
 * has to wait after making a change.
 */
#include "mobile/models/current_user.h"
#include "mobile/providers/im_provider.h"
#include "support/provider_probe.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
Chat chat(const QString &id, const QString &peer)
{
    Chat c;
    c.id = id;
    c.title = id;
    c.memberIds = {peer};
    return c;
}

QString frame(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A provider acting as user "1" with two private conversations (c1 with "2", c2 with "3") held in
// memory, nobody signed in through a server.
struct TwoChats {
    TwoChats()
    {
        // The id is held outside the provider, which is why the destructor has to reset it for the
        // next test.
        setCurrentUserId(u"1"_s);
        sessionOf(im).chats.list = {chat(u"c1"_s, u"2"_s), chat(u"c2"_s, u"3"_s)};
        for (const QString &id : {u"2"_s, u"3"_s}) {
            User u;
            u.id = id;
            u.nickname = id;
            sessionOf(im).users.knownUsers.insert(id, u);
        }
        // An own message in c2, for the read receipt to turn read.
        Message own;
        own.id = u"m0"_s;
        own.conversationId = u"c2"_s;
        own.senderId = u"1"_s;
        sessionOf(im).messages.byChat.insert(u"c2"_s, {own});
        // Runs whatever the set-up queued before a spy exists, so that it cannot be counted as an
        // effect of the change under test.
        QCoreApplication::processEvents();
    }
    ~TwoChats() { resetCurrentUserId(); }

    // Applies one frame and waits for the notification it causes.
    std::optional<ChangeSet> apply(const QString &text)
    {
        // Both spies must exist before the frame goes in. wait() returns true only for an emission
        // that comes after it starts, so a notification sent from inside _onSocketEvent would give
        // nullopt, as would silence for a second or a changed count other than one.
        QSignalSpy parts(&im, &ImProvider::changedParts);
        QSignalSpy changed(&im, &ImProvider::changed);
        im._onSocketEvent(text);
        if (!parts.wait(1000) || changed.count() != 1)
            return std::nullopt;
        return parts.first().first().value<ChangeSet>();
    }

    ImProvider im;
};
} // namespace

class TstChangeSet : public QObject {
    Q_OBJECT

private slots:
    // Each frame names exactly what it changed, and for messages and typing the conversation.
    void framesSayWhatChanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("parts");
        QTest::addColumn<QStringList>("messageChats");
        QTest::addColumn<QStringList>("typingChats");
        QTest::newRow("typing") << frame({{u"type"_s, u"typing"_s}, {u"conversation_id"_s, u"c2"_s},
            {u"user_id"_s, u"3"_s}, {u"typing"_s, true}})
                                << QList<int>{ChangeSet::typing} << QStringList{} << QStringList{u"c2"_s};
        QTest::newRow("presence") << frame({{u"type"_s, u"presence"_s}, {u"user_id"_s, u"3"_s}, {u"online"_s, true}})
                                  << QList<int>{ChangeSet::presence} << QStringList{} << QStringList{};
        QTest::newRow("read")
            << frame({{u"type"_s, u"read"_s}, {u"conversation_id"_s, u"c2"_s}, {u"reader_id"_s, u"3"_s}})
            << QList<int>{ChangeSet::messages} << QStringList{u"c2"_s} << QStringList{};
        // A message reports typing for its conversation even though nobody was typing there.
        QTest::newRow("message") << frame({{u"type"_s, u"message"_s},
            {u"message"_s,
                QJsonObject{{u"id"_s, u"m1"_s}, {u"conversation_id"_s, u"c2"_s}, {u"sender_id"_s, u"3"_s},
                    {u"content"_s, u"你好"_s}}}})
                                 << QList<int>{ChangeSet::messages, ChangeSet::chats, ChangeSet::notices,
                                        ChangeSet::typing}
                                 << QStringList{u"c2"_s} << QStringList{u"c2"_s};
    }
    void framesSayWhatChanged()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, parts);
        QFETCH(QStringList, messageChats);
        QFETCH(QStringList, typingChats);
        TwoChats t;
        const std::optional<ChangeSet> set = t.apply(text);
        QVERIFY(set);
        // The parts are bits joined with OR, and the loop tests each power of two up to
        // kEverything. For "read" only the messages bit is set in expected, so a surplus part
        // fails just as a missing one does.
        unsigned expected = 0;
        for (int p : parts)
            expected |= unsigned(p);
        for (unsigned bit = 1; bit <= ChangeSet::kEverything; bit <<= 1)
            QCOMPARE(set->has(ChangeSet::Part(bit)), (expected & bit) != 0);
        QCOMPARE(QSet<QString>(messageChats.cbegin(), messageChats.cend()), set->messageChats());
        QCOMPARE(QSet<QString>(typingChats.cbegin(), typingChats.cend()), set->typingChats());
        // c1 is in none of the frames. For "presence", where both sets are empty, this also shows
        // that an empty set does not mean every conversation.
        QVERIFY(!set->touchesMessagesOf(u"c1"_s));
        QVERIFY(!set->touchesTypingOf(u"c1"_s));
    }

    // Changes within one turn arrive together, in one emission of each signal.
    void oneTurnCoalesces()
    {
        TwoChats t;
        QSignalSpy parts(&t.im, &ImProvider::changedParts);
        QSignalSpy changed(&t.im, &ImProvider::changed);
        // Control does not return to the event loop between these calls, so the single set has to
        // merge both typing conversations with the presence change.
        t.im._applyLiveTyping(u"c1"_s, u"2"_s, true);
        t.im._applyPresence(u"3"_s, true);
        t.im._applyLiveTyping(u"c2"_s, u"3"_s, true);
        QVERIFY(parts.wait(1000));
        // Gives a second queued emission the chance to arrive before the counts are read.
        QCoreApplication::processEvents();
        QCOMPARE(parts.count(), 1);
        QCOMPARE(changed.count(), 1);
        const ChangeSet set = parts.first().first().value<ChangeSet>();
        QVERIFY(set.has(ChangeSet::presence));
        QCOMPARE(set.typingChats(), (QSet<QString>{u"c1"_s, u"c2"_s}));
        QVERIFY(!set.has(ChangeSet::messages));
    }

    // The notices reach the views as a keyed list, one row per notice: rows come and go one by one,
    // never by reset, and a conversation's several notices are several rows.
    void noticesAreAListModel()
    {
        TwoChats t;
        QAbstractItemModel *model = t.im.noticeModel();
        // Checks the model's consistency on each of its signals and reports a violation as a test
        // failure.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        // With c1 on screen, messages for c2 arrive in a conversation nobody is looking at.
        keptOf(t.im).viewingChatId = u"c1"_s;
        const auto live = [&](const QString &id) {
            t.im._applyLiveMessage({{u"id"_s, id}, {u"conversation_id"_s, u"c2"_s}, {u"sender_id"_s, u"3"_s},
                {u"content"_s, u"内容 "_s + id}});
        };
        const auto ids = [&] {
            QStringList out;
            for (int row = 0; row < model->rowCount(); ++row)
                out << model->index(row, 0).data(IncomingNoticeModel::MessageIdRole).toString();
            return out;
        };
        live(u"m1"_s);
        live(u"m2"_s);
        QTRY_COMPARE(ids(), (QStringList{u"m2"_s, u"m1"_s}));
        QCOMPARE(model->property("count").toInt(), 2);
        QCOMPARE(model->index(0, 0).data(IncomingNoticeModel::PreviewRole).toString(), u"内容 m2"_s);
        QCOMPARE(model->index(1, 0).data(IncomingNoticeModel::ConversationIdRole).toString(), u"c2"_s);

        // At most three, newest first: the fourth pushes the oldest out.
        live(u"m3"_s);
        live(u"m4"_s);
        QTRY_COMPARE(ids(), (QStringList{u"m4"_s, u"m3"_s, u"m2"_s}));

        // Takes out the middle row: m4 and m2 stay in order, and m1, pushed out earlier, does not
        // come back.
        t.im.dismissIncomingNotice(u"m3"_s);
        QTRY_COMPARE(ids(), (QStringList{u"m4"_s, u"m2"_s}));
        QCOMPARE(resets.count(), 0);
        QVERIFY(inserted.count() > 0);
        QVERIFY(removed.count() > 0);

        // Putting the conversation on screen takes its notices away.
        t.im.setViewingChat(u"c2"_s);
        QTRY_COMPARE(model->rowCount(), 0);
        QCOMPARE(resets.count(), 0);
    }
};

QTEST_MAIN(TstChangeSet)
#include "tst_change_set.moc"
