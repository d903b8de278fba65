#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiClient;

// Registers this installation for push with the server after every session entry and removes it at
// sign-out. One device token serves every user of this computer.
class DevicePush {
public:
    inline static const QString kStoreKey = QStringLiteral("push_device_token");

    explicit DevicePush(ApiClient &api)
        : _api(api)
    {
    }

    // Neither ever fails: a device that cannot be registered simply gets no pushes.
    QCoro::Task<void> registerDevice();
    QCoro::Task<void> unregisterDevice();

    // The device token: the one known, else the stored one, else a new one that is stored.
    QString _ensureToken();
    std::optional<QString> _readStoredToken() const;

    // Known once read or made.
    std::optional<QString> deviceToken;

private:
    ApiClient &_api;
};
