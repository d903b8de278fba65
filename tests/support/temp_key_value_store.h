#pragma once

#include "mobile/core/io/key_value_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

// A fresh key-value store in a temporary folder, installed as the process-wide store for the life of
// the object. reopen() closes the file and opens it again, as a restart of the client would.
class TempKeyValueStore {
public:
    TempKeyValueStore()
        : _store(std::make_unique<KeyValueStore>(path()))
    {
        KeyValueStore::setInstanceForTesting(_store.get());
    }
    ~TempKeyValueStore() { KeyValueStore::setInstanceForTesting(nullptr); }
    TempKeyValueStore(const TempKeyValueStore &) = delete;
    TempKeyValueStore &operator=(const TempKeyValueStore &) = delete;

    QString path() const { return _dir.filePath(QStringLiteral("tavro.db")); }
    KeyValueStore &store() { return *_store; }

    // Every byte of the database's files as they are on disk: the database, its log and the log's index.
    QByteArray bytesOnDisk() const
    {
        QByteArray bytes;
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile file(path() + suffix);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }

    void reopen()
    {
        KeyValueStore::setInstanceForTesting(nullptr);
        _store.reset();
        _store = std::make_unique<KeyValueStore>(path());
        KeyValueStore::setInstanceForTesting(_store.get());
    }

private:
    QTemporaryDir _dir;
    std::unique_ptr<KeyValueStore> _store;
};
