/*
 * Counts the cached conversations and clears them through the provider, each in a detached
 * coroutine; both write the same count and report through one change signal.
 */
#include "mobile/screens/account/storage_model.h"

#include "mobile/core/api/async.h"

StorageModel::StorageModel(QObject *parent) : QObject(parent) { }

QString StorageModel::headline() const
{
    if (_count == 0)
        return QStringLiteral("没有本地缓存");
    return QStringLiteral("本机缓存了 %1 个会话").arg(_count);
}

void StorageModel::load()
{
    if (_provider)
        fireAndForget(_load(), "cache count");
}

QCoro::Task<> StorageModel::_load()
{
    const QPointer<StorageModel> self(this);
    const int count = co_await _provider->localCacheCount();
    if (!self)
        co_return;
    _loading = false;
    _count = count;
    emit changed();
}

void StorageModel::clear()
{
    if (_provider && !_clearing)
        fireAndForget(_clear(), "cache clearing");
}

QCoro::Task<> StorageModel::_clear()
{
    const QPointer<StorageModel> self(this);
    // Set before the first suspension, so a second clear() is ignored and canClear() is false
    // while the provider works.
    _clearing = true;
    emit changed();
    co_await _provider->clearLocalCache();
    if (!self)
        co_return;
    _clearing = false;
    _count = 0;
    emit changed();
}
