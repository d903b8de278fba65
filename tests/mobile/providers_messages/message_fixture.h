/*
 * Builds a signed-in client for tests: small value types describe conversations and messages, free
 * functions turn them into server JSON, and Session owns the provider, the fake server and the
 * stores behind them. A test constructs a Session and calls signIn, which registers the login's
 * answers before it logs in; afterwards the test changes answers and pushes frames over the
 * socket. The secret store and the current user id are process-wide, so the destructor puts both
 * back.
 */
#pragma once

#include "mobile/core/io/chat_history_store.h"
#include "mobile/core/io/session_store.h"
#include "mobile/models/clock.h"
#include "mobile/models/current_user.h"
#include "mobile/providers/im_provider.h"
#include "support/provider_probe.h"
#include "support/await_task.h"
#include "support/fake_secret_store.h"
#include "support/fake_server.h"
#include "support/temp_key_value_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>
#include <memory>

// A signed-in ImProvider against the fake server, with the conversations and messages of these tests
// spelled in a few words.
namespace fixture {

inline const QString kMe = QStringLiteral("u1");
inline const QString kPeer = QStringLiteral("u2");
inline const QString kToken = QStringLiteral("tok-u1");

// Server ids are 24 hexadecimal digits.
inline QString chatId(int n)
{
    // The letter and 23 zero-padded digits make 24 characters. The leading c is itself a
    // hexadecimal digit, and it keeps chatId(1) from ever equalling msgId(1).
    return QStringLiteral("c%1").arg(n, 23, 10, QLatin1Char('0'));
}
inline QString msgId(int n)
{
    return QStringLiteral("%1").arg(n, 24, 10, QLatin1Char('0'));
}

inline QDateTime at(int seconds)
{
    // All message times are offsets from this one moment in UTC, so at(10) is 08:00:10 on that day
    // whatever the machine's time zone.
    return QDateTime(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC).addSecs(seconds);
}

struct Msg {
    // The order of the parameters lets a test stop early: Msg{msgId(10), 10} comes from the peer,
    // has status 2 and leaves its content to messageJson.
    Msg(QString id_ = {}, int time_ = 0, QString sender_ = kPeer, QString content_ = {}, int status_ = 2)
        : id(std::move(id_))
        , time(time_)
        , sender(std::move(sender_))
        , content(std::move(content_))
        , status(status_)
    {
    }
    QString id;
    int time = 0; // seconds after the base moment
    QString sender;
    QString content;
    int status = 2;
};

inline QJsonObject messageJson(const QString &chat, const Msg &m)
{
    // An empty content is replaced by a text made from the id, so msgId(10) reads "text 010" and
    // messages stay distinguishable.
    return {
        {QStringLiteral("id"), m.id},
        {QStringLiteral("conversation_id"), chat},
        {QStringLiteral("sender_id"), m.sender},
        {QStringLiteral("content"),
            m.content.isEmpty() ? QStringLiteral("text ") + m.id.right(3) : m.content},
        {QStringLiteral("created_at"), isotime::toUtcText(at(m.time))},
        {QStringLiteral("status"), m.status},
    };
}

inline QJsonArray page(const QString &chat, const QList<Msg> &messages)
{
    QJsonArray out;
    for (const Msg &m : messages)
        out.append(messageJson(chat, m));
    return out;
}

struct ConversationRow {
    ConversationRow(QString id_, bool group_ = false, bool muted_ = false, bool archived_ = false, int unread_ = 0)
        : id(std::move(id_))
        , group(group_)
        , muted(muted_)
        , archived(archived_)
        , unread(unread_)
    {
    }
    QString id;
    bool group = false;
    bool muted = false;
    bool archived = false;
    int unread = 0;
    // Not a constructor parameter, so it is set afterwards; while it is empty, chatJson leaves the
    // last_message key out altogether.
    std::optional<Msg> last;
};

inline QJsonObject chatJson(const ConversationRow &c)
{
    QJsonObject o{
        {QStringLiteral("id"), c.id},
        {QStringLiteral("title"), QStringLiteral("会话 ") + c.id.right(2)},
        {QStringLiteral("type"), c.group ? 2 : 1},
        {QStringLiteral("unread_count"), c.unread},
        {QStringLiteral("is_muted"), c.muted},
        {QStringLiteral("is_archived"), c.archived},
    };
    // Private rows all name the same peer, kPeer; a group has no such key.
    if (!c.group)
        o.insert(QStringLiteral("peer_user_id"), kPeer);
    if (c.last)
        o.insert(QStringLiteral("last_message"), messageJson(c.id, *c.last));
    return o;
}

inline QStringList ids(const QList<Message> &list)
{
    // The list's order is kept, so comparing the result checks the order of messages as well as
    // which ones are there.
    QStringList out;
    for (const Message &m : list)
        out.append(m.id);
    return out;
}

inline QString frame(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

class Session {
public:
    Session()
    {
        // The secret store and the base URL are static settings, so both are in place before the
        // provider is constructed.
        _vault = std::make_shared<FakeSecretStore>();
        SessionStore::setSecretStore(_vault);
        server = std::make_unique<FakeServer>();
        ApiClient::useBaseUrl(server->baseUrl());
        im = std::make_unique<ImProvider>();
    }
    ~Session()
    {
        // The provider goes while the server it talks to still stands; after that the static
        // settings are cleared for the next Session.
        im.reset();
        server.reset();
        SessionStore::setSecretStore(nullptr);
        resetCurrentUserId();
    }

    void answer(const QString &method, const QString &path, const QJsonValue &data)
    {
        server->on(method, path, FakeReply::ok(data));
    }
    void refuse(const QString &method, const QString &path, const QString &message)
    {
        server->on(method, path, FakeReply::fail(1, message));
    }

    // The conversation list that every fetch of it answers.
    void setChats(const QList<ConversationRow> &chats)
    {
        QJsonArray list;
        for (const ConversationRow &c : chats)
            list.append(chatJson(c));
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/conversations"), list);
    }

    // Signs in with the given list and back-end and waits until the socket is up (for "local").
    void signIn(
        const QList<ConversationRow> &chats, const QJsonObject &credentials = {}, const QString &token = kToken)
    {
        const QJsonObject me{{QStringLiteral("id"), kMe}, {QStringLiteral("nickname"), QStringLiteral("我")}};
        answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
            QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("user"), me}});
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), me);
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/call-features"), QJsonObject{});
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/me/settings"), QJsonObject{});
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/im/credentials"), credentials);
        answer(QStringLiteral("POST"), QStringLiteral("/api/v1/devices"), QJsonValue());
        answer(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices"), QJsonValue());
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/friends"), QJsonArray{});
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/presence"), QJsonArray{});
        setChats(chats);
        const auto result = testing::awaitTask(im->login(kMe, QStringLiteral("pw")));
        // These macros return from signIn only, so after a failure here the calling test still
        // runs on.
        QVERIFY(result.succeeded());
        QCOMPARE(*result.value, std::nullopt);
        // Credentials that name a provider, even "local", skip this wait; tests that pass them
        // must wait for the socket themselves.
        if (!credentials.contains(QStringLiteral("provider")))
            QTRY_VERIFY(im->socketUp());
        // Gives requests started by the login time to finish before the log is emptied, so that a
        // test's own counts start from zero.
        settle();
        server->clearLog();
    }

    // Puts the conversations straight into the state, as a finished list fetch would.
    void loadChats(const QList<ConversationRow> &chats)
    {
        setChats(chats);
        testing::awaitTask(im->refreshConversations());
        settle();
    }

    // A frame that reaches no socket fails the test, so the socket has to be up before this is
    // called.
    void pushFrame(const QJsonObject &o) { QVERIFY(server->pushAll(frame(o)) > 0); }

    std::optional<Chat> chat(const QString &id) const
    {
        // Hands back a copy: later changes need a new call, and a test that wants to write to a
        // Chat goes through sessionOf. An unlisted id gives nullopt.
        for (const Chat &c : sessionOf(im).chats.list) {
            if (c.id == id)
                return c;
        }
        return std::nullopt;
    }

    QList<Message> stored(const QString &chat) const
    {
        // Reads under kMe whoever is signed in at the time, so it also works after a sign-out.
        return ChatHistoryStore::read(kMe, chat);
    }

    // qWait keeps the event loop running, so timers, sockets and queued work proceed meanwhile.
    static void settle(int ms = 60) { QTest::qWait(ms); }

    // Declared before the server and the provider, so it exists before the constructor body runs
    // and is destroyed after both.
    TempKeyValueStore kv;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<ImProvider> im;

private:
    std::shared_ptr<FakeSecretStore> _vault;
};

} // namespace fixture
