#include "mobile/providers/im_provider.h"
#include "support/provider_probe.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
QString hexId(int n)
{
    return u"%1"_s.arg(n, 24, 16, QLatin1Char('0'));
}

QJsonObject lastMessage(const QString &id, int minute)
{
    return {{u"id"_s, id}, {u"sender_id"_s, u"50"_s}, {u"content"_s, u"今天晚上一起吃饭吗"_s},
        {u"created_at"_s,
            QDateTime::fromSecsSinceEpoch(1767225600 + minute * 60, Qt::UTC).toString(Qt::ISODateWithMs)}};
}

// Every third conversation is a group with a small profile, the rest are private ones whose peers
// half the time are not in the directory yet.
QJsonObject conversation(int i, const QString &messageId)
{
    QJsonObject o{{u"id"_s, hexId(i)}, {u"title"_s, u"会话 %1"_s.arg(i)}, {u"avatar_color"_s, u"#3390EC"_s},
        {u"unread_count"_s, i % 4}, {u"is_pinned"_s, i % 17 == 0},
        {u"last_message"_s, lastMessage(messageId, i)}};
    if (i % 3 == 0) {
        QJsonArray members;
        for (int m = 0; m < 4; ++m)
            members.append(QJsonObject{{u"user_id"_s, 100000 + i * 4 + m}, {u"display_name"_s, u"成员"_s}});
        o.insert(u"type"_s, 2);
        o.insert(u"group"_s, QJsonObject{{u"owner_id"_s, 100000 + i * 4}, {u"members"_s, members}});
    } else {
        o.insert(u"type"_s, 1);
        o.insert(u"peer_user_id"_s, 1000 + i);
    }
    return o;
}
} // namespace

// The cost of applying one fetched conversation list must grow with the length of the list, not
// with its square: the sync fetches the whole list every 4 seconds while the realtime channel is down.
class BenchChatList : public QObject {
    Q_OBJECT

private slots:
    void applyFetchedList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("changed");
        for (int n : {100, 5000}) {
            QTest::addRow("%d unchanged", n) << n << false;
            QTest::addRow("%d with new last messages", n) << n << true;
        }
    }
    void applyFetchedList()
    {
        QFETCH(int, count);
        QFETCH(bool, changed);
        ImProvider im;
        User me;
        me.id = u"7"_s;
        sessionOf(im).signedInUser = me;
        keptOf(im).viewingChatId = u"somewhere-else"_s;

        QJsonArray before;
        QJsonArray fetched;
        for (int i = 0; i < count; ++i) {
            before.append(conversation(i, u"m%1"_s.arg(i)));
            // The server's order differs from the local one.
            const int j = count - 1 - i;
            fetched.append(conversation(j, changed ? u"n%1"_s.arg(j) : u"m%1"_s.arg(j)));
        }
        im._applyConversationList(before, sessionOf(im).chats.liveMessageSeq);
        for (qsizetype i = 0; i < sessionOf(im).chats.list.size(); i += 5)
            sessionOf(im).chats.list[i].isTyping = true;
        const QList<Chat> chats = sessionOf(im).chats.list;
        const QHash<QString, User> users = sessionOf(im).users.knownUsers;

        QBENCHMARK
        {
            sessionOf(im).chats.list = chats;
            sessionOf(im).users.knownUsers = users;
            keptOf(im).noticedMessageIds.clear();
            im._applyConversationList(fetched, sessionOf(im).chats.liveMessageSeq);
        }
        QCOMPARE(sessionOf(im).chats.list.size(), qsizetype(count));
    }
};

QTEST_GUILESS_MAIN(BenchChatList)
#include "bench_chat_list.moc"
