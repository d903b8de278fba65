/*
 * Adds or removes users in the always-online set, and sets a last-seen time only for existing
 * accounts.
 */
#include "support/fake_backend.h"

void FakeBackend::setAlwaysOnline(const QString &userId, bool on)
{
    if (on)
        _alwaysOnline.insert(userId);
    else
        _alwaysOnline.remove(userId);
}

void FakeBackend::setLastSeen(const QString &userId, const QDateTime &at)
{
    if (auto it = _accounts.find(userId); it != _accounts.end())
        it->second.lastSeen = at;
}
