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
        const QString token = co_await _ensureToken();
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
            device = co_await _readStoredToken();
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

QCoro::Task<QString> DevicePush::_ensureToken()
{
    // A copy: QCoro 0.8 moves from any lvalue handed to co_return, which would leave the member empty
    // and the sign-out after this session with no device to remove.
    if (deviceToken && !deviceToken->isEmpty())
        co_return QString(*deviceToken);
    if (const std::optional<QString> stored = co_await _readStoredToken(); stored && !stored->isEmpty()) {
        deviceToken = stored;
        co_return *stored;
    }
    const QString made
        = QStringLiteral("local-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    KeyValueStore::instance().setText(kStoreKey, made);
    deviceToken = made;
    co_return made;
}

QCoro::Task<std::optional<QString>> DevicePush::_readStoredToken()
{
    co_return KeyValueStore::instance().text(kStoreKey);
}
