#include "mobile/core/push/device_push.h"

#include "mobile/core/api/api_client.h"
#include "mobile/core/api/api_path.h"
#include "mobile/core/io/key_value_store.h"
#include "mobile/core/push/notification_permission.h"

#include <QJsonObject>
#include <QUuid>
#include <memory>

QCoro::Task<void> DevicePush::registerDevice()
{
    try {
        co_await NotificationPermission::current().request();
    } catch (...) {
        // The answer does not change what is registered.
    }
    try {
        const QString token = _ensureToken();
        QJsonObject body;
        body.insert(QStringLiteral("platform"), QStringLiteral("local"));
        body.insert(QStringLiteral("token"), token);
        body.insert(QStringLiteral("bundle_id"), QString());
        co_await _api.post(ApiPath("devices"), body);
    } catch (...) {
        // Registration is retried at the next session entry.
    }
}

QCoro::Task<void> DevicePush::unregisterDevice()
{
    // Sign-out forgets the session token right after starting this, so it is taken first.
    const std::optional<QString> session = _api.token;
    try {
        std::optional<QString> device = deviceToken;
        if (!device)
            device = _readStoredToken();
        if (!session || session->isEmpty() || !device || device->isEmpty())
            co_return;
        // A client of its own: it keeps the old token and has no sign-out hook, so a refusal here can
        // never sign out whoever is signed in by then.
        auto client = std::make_unique<ApiClient>();
        client->token = session;
        co_await client->del(ApiPath("devices").query("token", *device));
    } catch (...) {
        // The server drops stale devices on its own; the token stays stored for the next sign-in.
    }
}

QString DevicePush::_ensureToken()
{
    if (deviceToken && !deviceToken->isEmpty())
        return *deviceToken;
    if (const std::optional<QString> stored = _readStoredToken(); stored && !stored->isEmpty()) {
        deviceToken = stored;
        return *stored;
    }
    const QString made
        = QStringLiteral("local-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    KeyValueStore::instance().setText(kStoreKey, made);
    deviceToken = made;
    return made;
}

std::optional<QString> DevicePush::_readStoredToken() const
{
    return KeyValueStore::instance().text(kStoreKey);
}
