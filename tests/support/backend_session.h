#pragma once

#include "mobile/core/io/session_store.h"
#include "mobile/models/current_user.h"
#include "mobile/providers/im_provider.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_secret_store.h"
#include "support/fake_server.h"
#include "support/temp_key_value_store.h"

#include <QString>
#include <QTest>
#include <memory>

// The password FakeBackend gives every user it adds.
inline const QString kFakePassword = QStringLiteral("123456");

// The fake server on a local port for the cases of a test class: each case's init() starts it anew and
// its cleanup() takes it down. What a sign-in stores goes to a temporary key-value store and an
// in-memory vault, never to the machine's.
struct ServerSession {
    std::unique_ptr<TempKeyValueStore> kv;
    std::shared_ptr<FakeSecretStore> vault;
    std::unique_ptr<FakeServer> server;

    // False when the server could not listen.
    bool startServer()
    {
        kv = std::make_unique<TempKeyValueStore>();
        vault = std::make_shared<FakeSecretStore>();
        SessionStore::setSecretStore(vault);
        server = std::make_unique<FakeServer>();
        ApiClient::useBaseUrl(server->baseUrl());
        return server->isListening();
    }
    // The providers the case made must be gone before: they still talk to the server as they go.
    void stopServer()
    {
        server.reset();
        SessionStore::setSecretStore(nullptr);
        vault.reset();
        kv.reset();
        resetCurrentUserId();
    }
};

// The same server answering as the stateful fake backend.
struct BackendSession : ServerSession {
    std::unique_ptr<FakeBackend> backend;

    bool startBackend()
    {
        const bool listening = startServer();
        backend = std::make_unique<FakeBackend>(server.get());
        return listening;
    }
    void stopBackend()
    {
        backend.reset();
        stopServer();
    }
};

// Signs in one of several people signed in side by side and waits for their socket, so that what the
// others do reaches them live from then on.
inline void signInLive(ImProvider &im, const QString &username)
{
    const auto result = testing::awaitTask(im.login(username, kFakePassword));
    QVERIFY(result.succeeded());
    QCOMPARE(*result.value, std::nullopt);
    QTRY_VERIFY(im.socketUp());
}
