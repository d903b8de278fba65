/*
 * An in-memory secret vault whose switches make calls fail; reads and writes are counted even when
 * refused, removals are not counted.
 */
#include "support/fake_secret_store.h"

QCoro::Task<std::optional<QString>> FakeSecretStore::read(QString key)
{
    ++reads;
    if (!available || !entries.contains(key))
        co_return std::nullopt;
    co_return entries.value(key);
}

QCoro::Task<bool> FakeSecretStore::write(QString key, QString secret)
{
    ++writes;
    if (!available || !writable)
        co_return false;
    entries.insert(key, secret);
    co_return true;
}

QCoro::Task<bool> FakeSecretStore::remove(QString key)
{
    if (!available)
        co_return false;
    // Removing an absent key also reports success.
    entries.remove(key);
    co_return true;
}
