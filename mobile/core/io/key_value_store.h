#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A failed read or write of the local database (the file cannot be opened, the disk is full, ...).
class KeyValueStoreError : public std::runtime_error {
public:
    explicit KeyValueStoreError(const QString &what);
};

// The application's persistent key-value store: texts and lists of texts under text keys, kept in one
// SQLite file. Every call is synchronous; values are small and SQLite answers them in microseconds.
// Keys come from server ids, so they only ever reach SQL as bound parameters.
class KeyValueStore {
public:
    // Opens (and creates when missing) the database file; the folder must exist.
    explicit KeyValueStore(const QString &filePath);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore &) = delete;
    KeyValueStore &operator=(const KeyValueStore &) = delete;

    // "tavro.db" in the user's application-data folder, which is created when missing.
    static QString defaultPath();
    // The process-wide store: the one installed with setInstanceForTesting, else the store at
    // defaultPath(), opened at first use.
    static KeyValueStore &instance();
    // Makes `store` (owned by the caller) the process-wide store; null restores the default.
    static void setInstanceForTesting(KeyValueStore *store);

    bool isOpen() const;
    QString filePath() const { return _path; }

    // The text under `key`; none when the key is missing or holds a list.
    std::optional<QString> text(const QString &key) const;
    // The list under `key`; none when the key is missing or holds a text.
    std::optional<QStringList> list(const QString &key) const;
    bool contains(const QString &key) const;

    void setText(const QString &key, const QString &value);
    void setList(const QString &key, const QStringList &values);
    void remove(const QString &key);

    // Copies the write-ahead log into the database file and truncates it, so that what was deleted is
    // no longer readable in either file. False when the database is closed or a reader kept the log.
    bool checkpoint();

    // Keys that begin with `prefix`, in ascending order; the empty prefix gives every key.
    QStringList keysWithPrefix(const QString &prefix) const;
    int countWithPrefix(const QString &prefix) const;

    // Writes and removals this store has run since it was opened: every one is a transaction that
    // reaches the disk, so bursts of changes are meant to show up here as one.
    qint64 writeCount() const { return _writes; }

private:
    QString _path;
    QString _connectionName;
    QSqlDatabase _db;
    qint64 _writes = 0;
};
