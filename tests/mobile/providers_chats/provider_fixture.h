/*
 * Gives chat tests a real ImProvider that talks to a fake HTTP server, with builders for the
 * models and JSON they exchange. setUp starts the server and then makes the provider; tearDown
 * undoes this in reverse. Between the two, a test scripts answers with ok, fail or hold, sets the
 * signed-in state through actAs or a login request, calls the provider, and reads the recorded
 * requests back through count, lastBody and lastRawBody.
 */
#pragma once

#include "mobile/providers/im_provider.h"
#include "support/backend_session.h"
#include "support/provider_probe.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

// Lets a scripted reply be a column of a data-driven test, since QTest carries column values as
// QVariant.
Q_DECLARE_METATYPE(FakeReply)

// A real state object against the fake server, with a temporary store. Most cases act as a user
// whose profile is set directly (`actAs`); the session cases sign in through the server.
struct ProviderFixture : ServerSession {
    std::unique_ptr<ImProvider> im;

    // QVERIFY returns from this function on failure, so if the server does not start, im stays
    // null.
    void setUp()
    {
        QVERIFY(startServer());
        im = std::make_unique<ImProvider>();
    }
    // The provider is destroyed while the server is still up, the reverse of setUp.
    void tearDown()
    {
        im.reset();
        stopServer();
    }

    // Fills in the state a login would leave, without sending a request: id "7" gets the token
    // "tok-7".
    void actAs(const QString &id, const QString &nickname = QStringLiteral("我"))
    {
        User me;
        me.id = id;
        me.nickname = nickname;
        me.isOnline = true;
        sessionOf(im).signedInUser = me;
        ImProviderProbe::signedIn(*im) = true;
        im->api().token = QStringLiteral("tok-") + id;
        setCurrentUserId(id);
    }

    void ok(const QString &method, const QString &path, const QJsonValue &data = QJsonValue())
    {
        server->on(method, path, FakeReply::ok(data));
    }
    void fail(const QString &method, const QString &path, const QString &message)
    {
        server->on(method, path, FakeReply::fail(1, message));
    }
    void hold(const QString &method, const QString &path) { server->on(method, path, FakeReply::noAnswer()); }
    int count(const QString &method, const QString &path) const { return server->count(method, path); }
    // An empty object comes back both for a request without a body and for no request at all, so
    // check count as well when the difference matters.
    QJsonObject lastBody(const QString &method, const QString &path) const
    {
        const auto request = server->last(method, path);
        return request ? request->jsonObject() : QJsonObject();
    }
    // The body as it went on the wire, for bodies whose key order counts.
    QByteArray lastRawBody(const QString &method, const QString &path) const
    {
        const auto request = server->last(method, path);
        return request ? request->body : QByteArray();
    }
};

inline User person(const QString &id, const QString &nickname, const QString &imNumber = {})
{
    User u;
    u.id = id;
    u.nickname = nickname;
    u.imNumber = imNumber;
    return u;
}

// Entries in extra are inserted last and replace a default with the same key.
inline QJsonObject userJson(const QString &id, const QString &nickname, const QJsonObject &extra = {})
{
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("nickname"), nickname}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// A server id of 24 hexadecimal characters ending in the given digits.
inline QString hexId(int n)
{
    // Pads with zeros to 24 digits in base 16: hexId(10) is 23 zeros followed by "a".
    return QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0'));
}

// Messages built without a time share the same created_at, so a test about order has to pass its
// own.
inline QJsonObject messageJson(const QString &id, const QString &sender, const QString &content,
    const QString &createdAt = QStringLiteral("2026-01-01T10:00:00Z"))
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("sender_id"), sender},
        {QStringLiteral("content"), content}, {QStringLiteral("created_at"), createdAt}};
}

inline QJsonObject chatJson(const QString &id, const QString &title, const QJsonObject &extra = {})
{
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

inline Chat chat(const QString &id, const QString &title, ChatType type = ChatType::privateChat,
    const QList<QString> &memberIds = {})
{
    Chat c;
    c.id = id;
    c.title = title;
    c.type = type;
    c.memberIds = memberIds;
    return c;
}
