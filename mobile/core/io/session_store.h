#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class SecretStore;

// The stored session token ("user_token"). Kept in the operating system's credential store where the
// platform has one; the key-value store stands in where it has none.
namespace SessionStore {
QCoro::Task<void> saveToken(QString token);
QCoro::Task<std::optional<QString>> readToken();
QCoro::Task<void> clear();

// The credential store that holds the token: the OS keychain unless replaced (tests install a fake so
// that they never touch the real vault). Null restores the OS keychain.
void setSecretStore(std::shared_ptr<SecretStore> store);
SecretStore &secretStore();
} // namespace SessionStore
