#include "mobile/core/io/key_value_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <memory>

namespace {

enum Kind { kTextKind = 0, kListKind = 1 };

KeyValueStore *g_override = nullptr;
std::unique_ptr<KeyValueStore> g_default;
int g_connectionCounter = 0;

// The SQL driver must let go of the file while the application object still exists.
void dropDefault()
{
    g_default.reset();
}

// The smallest text greater than every text that begins with `prefix`, in SQLite's byte order of
// UTF-8, which is code point order. None when no such bound exists (empty prefix, or only U+10FFFF).
// A range on the primary key uses its index, and unlike LIKE it has no wildcards: "_" and "%" in a
// key are plain characters.
std::optional<QString> prefixSuccessor(const QString &prefix)
{
    QList<uint> points = prefix.toUcs4();
    while (!points.isEmpty()) {
        uint last = points.takeLast();
        if (last < 0x10FFFF) {
            ++last;
            if (last >= 0xD800 && last <= 0xDFFF)
                last = 0xE000;
            points.append(last);
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
        }
    }
    return std::nullopt;
}

QString describe(const QSqlError &e)
{
    return e.text();
}

} // namespace

KeyValueStoreError::KeyValueStoreError(const QString &what)
    : std::runtime_error(("key-value store: " + what).toStdString())
{
}

KeyValueStore::KeyValueStore(const QString &filePath)
    : _path(filePath)
    , _connectionName(QStringLiteral("tavro-kv-%1").arg(++g_connectionCounter))
{
    _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
    _db.setDatabaseName(filePath);
    _db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!_db.open())
        return;
    QSqlQuery q(_db);
    // WAL keeps a crash from corrupting the file and lets a write land without rewriting it. What is
    // deleted is overwritten, not just unlinked: the file holds a signed-out token and hidden messages,
    // and the platform's SQLite may be built with either default.
    if (!q.exec(QStringLiteral("PRAGMA secure_delete=ON"))
        || !q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))
        || !q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))
        || !q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kv ("
                                  "key TEXT PRIMARY KEY NOT NULL, "
                                  "kind INTEGER NOT NULL, "
                                  "value TEXT NOT NULL) WITHOUT ROWID"))) {
        _db.close();
    }
}

KeyValueStore::~KeyValueStore()
{
    _db.close();
    _db = QSqlDatabase();
    QSqlDatabase::removeDatabase(_connectionName);
}

QString KeyValueStore::defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir + QStringLiteral("/tavro.db");
}

KeyValueStore &KeyValueStore::instance()
{
    if (g_override)
        return *g_override;
    if (!g_default) {
        g_default = std::make_unique<KeyValueStore>(defaultPath());
        qAddPostRoutine(dropDefault);
    }
    return *g_default;
}

void KeyValueStore::setInstanceForTesting(KeyValueStore *store)
{
    g_override = store;
}

bool KeyValueStore::isOpen() const
{
    return _db.isOpen();
}

bool KeyValueStore::checkpoint()
{
    if (!_db.isOpen())
        return false;
    QSqlQuery q(_db);
    // The log keeps earlier versions of every page it holds, deleted rows included, until it is copied
    // into the database and cut back to nothing.
    if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !q.next())
        return false;
    // One row: busy flag, pages in the log, pages copied. Busy means a reader held the log open.
    return q.value(0).toInt() == 0;
}

namespace {

QSqlQuery prepared(const QSqlDatabase &db, const QString &path, const QString &sql)
{
    if (!db.isOpen())
        throw KeyValueStoreError(
            QStringLiteral("cannot open ") + path + QStringLiteral(": ") + describe(db.lastError()));
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw KeyValueStoreError(describe(q.lastError()));
    return q;
}

// A null QString would bind as SQL NULL; the table holds texts, so it stands for the empty text.
QString bound(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

void run(QSqlQuery &q)
{
    if (!q.exec())
        throw KeyValueStoreError(describe(q.lastError()));
}

// The (kind, value) row under `key`, if any.
std::optional<std::pair<int, QString>> row(const QSqlDatabase &db, const QString &path, const QString &key)
{
    QSqlQuery q = prepared(db, path, QStringLiteral("SELECT kind, value FROM kv WHERE key = ?"));
    q.addBindValue(bound(key));
    run(q);
    if (!q.next())
        return std::nullopt;
    return std::make_pair(q.value(0).toInt(), q.value(1).toString());
}

void put(const QSqlDatabase &db, const QString &path, const QString &key, int kind, const QString &value)
{
    QSqlQuery q
        = prepared(db, path, QStringLiteral("INSERT OR REPLACE INTO kv (key, kind, value) VALUES (?, ?, ?)"));
    q.addBindValue(bound(key));
    q.addBindValue(kind);
    q.addBindValue(bound(value));
    run(q);
}

} // namespace

std::optional<QString> KeyValueStore::text(const QString &key) const
{
    const auto r = row(_db, _path, key);
    if (!r || r->first != kTextKind)
        return std::nullopt;
    return r->second;
}

std::optional<QStringList> KeyValueStore::list(const QString &key) const
{
    const auto r = row(_db, _path, key);
    if (!r || r->first != kListKind)
        return std::nullopt;
    const QJsonArray array = QJsonDocument::fromJson(r->second.toUtf8()).array();
    QStringList values;
    values.reserve(array.size());
    for (const QJsonValue &v : array)
        values.append(v.toString());
    return values;
}

bool KeyValueStore::contains(const QString &key) const
{
    return row(_db, _path, key).has_value();
}

void KeyValueStore::setText(const QString &key, const QString &value)
{
    ++_writes;
    put(_db, _path, key, kTextKind, value);
}

void KeyValueStore::setList(const QString &key, const QStringList &values)
{
    ++_writes;
    const QJsonArray array = QJsonArray::fromStringList(values);
    put(_db, _path, key, kListKind, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

void KeyValueStore::remove(const QString &key)
{
    ++_writes;
    QSqlQuery q = prepared(_db, _path, QStringLiteral("DELETE FROM kv WHERE key = ?"));
    q.addBindValue(bound(key));
    run(q);
}

namespace {

// Runs `select` over the keys that begin with `prefix`, followed by `tail`.
QSqlQuery prefixQuery(const QSqlDatabase &db, const QString &path, const QString &select,
    const QString &prefix, const QString &tail)
{
    // A null QString binds as SQL NULL, which compares as unknown; the empty prefix needs no bound.
    const bool lower = !prefix.isEmpty();
    const auto upper = prefixSuccessor(prefix);
    QString sql = select + QStringLiteral(" FROM kv");
    if (lower)
        sql += QStringLiteral(" WHERE key >= ?");
    if (upper)
        sql += QStringLiteral(" AND key < ?");
    QSqlQuery q = prepared(db, path, sql + tail);
    if (lower)
        q.addBindValue(prefix);
    if (upper)
        q.addBindValue(*upper);
    run(q);
    return q;
}

} // namespace

QStringList KeyValueStore::keysWithPrefix(const QString &prefix) const
{
    QSqlQuery q
        = prefixQuery(_db, _path, QStringLiteral("SELECT key"), prefix, QStringLiteral(" ORDER BY key"));
    QStringList keys;
    while (q.next())
        keys.append(q.value(0).toString());
    return keys;
}

int KeyValueStore::countWithPrefix(const QString &prefix) const
{
    QSqlQuery q = prefixQuery(_db, _path, QStringLiteral("SELECT COUNT(*)"), prefix, QString());
    return q.next() ? q.value(0).toInt() : 0;
}
