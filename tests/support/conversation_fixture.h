#pragma once

#include "mobile/core/io/session_store.h"
#include "mobile/models/current_user.h"
#include "mobile/providers/im_provider.h"
#include "support/provider_probe.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_secret_store.h"
#include "support/fake_server.h"
#include "support/temp_key_value_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

// The typing reports the client sent over its sockets, in order: "on" or "off" each.
inline QStringList typingFrames(const FakeServer &server)
{
    QStringList out;
    for (int socket : server.sockets()) {
        for (const QString &frame : server.framesFrom(socket)) {
            const QJsonObject o = QJsonDocument::fromJson(frame.toUtf8()).object();
            if (o.value(QStringLiteral("type")) == QStringLiteral("typing"))
                out.append(o.value(QStringLiteral("typing")).toBool() ? QStringLiteral("on") : QStringLiteral("off"));
        }
    }
    return out;
}

// Two friends on the stateful fake backend with one private conversation, and the first of them
// signed in with a real ImProvider.
struct ConversationFixture {
    ConversationFixture()
    {
        SessionStore::setSecretStore(vault);
        ApiClient::useBaseUrl(server.baseUrl());
        me = backend.addUser({.nickname = QStringLiteral("我"),
            .username = QStringLiteral("me"),
            .avatarColor = QStringLiteral("#4DB6AC")});
        peer = backend.addUser({.nickname = QStringLiteral("李华"),
            .username = QStringLiteral("lihua"),
            .avatarColor = QStringLiteral("#E57373")});
        backend.makeFriends(me, peer);
        chat = backend.createPrivateChat(me, peer);
    }
    ~ConversationFixture()
    {
        im.reset();
        SessionStore::setSecretStore(nullptr);
        resetCurrentUserId();
    }

    // Signs in as `me`; with the own back-end it waits for the socket.
    bool signIn()
    {
        im = std::make_unique<ImProvider>();
        const auto result = testing::awaitTask(im->login(QStringLiteral("me"), QStringLiteral("123456")));
        if (!result.succeeded() || *result.value != std::nullopt)
            return false;
        if (sessionOf(im).realtime.provider == ImProvider::kLocalBackend
            && !QTest::qWaitFor([this] { return im->socketUp(); }))
            return false;
        QTest::qWait(50);
        return true;
    }

    // `count` messages from the peer, a minute apart, ending `endAgoSecs` before now.
    QStringList seed(int count, const QString &from = {}, int endAgoSecs = 3600)
    {
        QStringList ids;
        const QDateTime end = QDateTime::currentDateTime().addSecs(-endAgoSecs);
        for (int i = 0; i < count; ++i) {
            ids.append(backend.postMessageAs(from.isEmpty() ? peer : from, chat,
                QStringLiteral("消息 %1").arg(i + 1), {.createdAt = end.addSecs(60 * (i - count + 1))}));
        }
        return ids;
    }

    int requestsOf(const QString &method, const QString &path) const { return server.count(method, path); }
    QString messagesPath() const
    {
        return QStringLiteral("/api/v1/conversations/") + chat + QStringLiteral("/messages");
    }

    TempKeyValueStore kv;
    std::shared_ptr<FakeSecretStore> vault = std::make_shared<FakeSecretStore>();
    FakeServer server;
    FakeBackend backend{&server};
    std::unique_ptr<ImProvider> im;
    QString me;
    QString peer;
    QString chat;
};
