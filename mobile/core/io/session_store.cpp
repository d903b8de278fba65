#include "mobile/core/io/session_store.h"

#include "mobile/core/io/key_value_store.h"
#include "mobile/core/io/secret_store.h"

namespace {

const QString kTokenKey = QStringLiteral("user_token");

std::shared_ptr<SecretStore> g_vault;

// Each call holds its own reference, so that replacing the vault while a call waits cannot free it.
std::shared_ptr<SecretStore> vaultInUse()
{
    if (!g_vault)
        g_vault = std::make_shared<KeychainSecretStore>();
    return g_vault;
}

} // namespace

namespace SessionStore {

void setSecretStore(std::shared_ptr<SecretStore> store)
{
    g_vault = std::move(store);
}

SecretStore &secretStore()
{
    return *vaultInUse();
}

// A bearer token is a secret: it goes to the vault, and to the key-value store (in the clear) only on a
// platform where no vault answers.
QCoro::Task<void> saveToken(QString token)
{
    const QString value = token; // the caller's text may be gone once we wait
    const auto vault = vaultInUse();
    if (co_await vault->write(kTokenKey, value)) {
        KeyValueStore::instance().remove(kTokenKey);
        co_return;
    }
    // An older token may still sit in a vault that reads but no longer writes; it would shadow this one.
    co_await vault->remove(kTokenKey);
    KeyValueStore::instance().setText(kTokenKey, value);
}

// A copy in the key-value store is the newest token: it is written only when the vault refused the
// last save, and a later save that the vault takes removes it. So it is read first: the vault may
// still hold an older token it could not delete then, and where no vault answers, asking it first
// only costs the wait for its failure at every start.
QCoro::Task<std::optional<QString>> readToken()
{
    if (auto clear = KeyValueStore::instance().text(kTokenKey); clear && !clear->isEmpty())
        co_return clear;
    const auto vault = vaultInUse();
    co_return co_await vault->read(kTokenKey);
}

QCoro::Task<void> clear()
{
    const auto vault = vaultInUse();
    KeyValueStore &store = KeyValueStore::instance();
    store.remove(kTokenKey);
    // The removed token would stay readable in the database's log until the next checkpoint.
    store.checkpoint();
    co_await vault->remove(kTokenKey);
}

} // namespace SessionStore
