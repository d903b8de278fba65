#pragma once

#include "mobile/models/message.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

// Per signed-in user and conversation: the newest 50 messages, the ids hidden on this computer and
// the unsent draft. Holds no state of its own; every call goes to the key-value store and is done when
// it returns (the store answers in microseconds). An empty user or conversation id makes any call a
// no-op that reads nothing. A failing database throws KeyValueStoreError.
namespace ChatHistoryStore {
inline constexpr int kKeep = 50;

// Stores the newest kKeep of `messages`, oldest first; an empty list removes the cached history.
void save(const QString &user, const QString &chat, const QList<Message> &messages);
QList<Message> read(const QString &user, const QString &chat);
// Replaces or adds one message.
void upsert(const QString &user, const QString &chat, const Message &message);
// Replaces or adds several, in their order, with one read and one write of the history.
void upsert(const QString &user, const QString &chat, const QList<Message> &messages);
void remove(const QString &user, const QString &chat);
void saveHidden(const QString &user, const QString &chat, const QList<QString> &ids);
void clearHidden(const QString &user, const QString &chat);
QHash<QString, QSet<QString>> readAllHidden(const QString &user);
void saveDraft(const QString &user, const QString &chat, const QString &text);
QHash<QString, QString> readDrafts(const QString &user);
void clearUser(const QString &user);
int count(const QString &user);

// The newest `keep` of `messages` by creation time, oldest first. Copies only what it keeps: a list in
// time order (what memory holds) is only checked, never sorted.
QList<Message> _newest(const QList<Message> &messages, qsizetype keep = kKeep);

QString _key(const QString &user, const QString &chat);
QString _hiddenKey(const QString &user, const QString &chat);
QString _draftKey(const QString &user, const QString &chat);

// A cached message as (key, value) entries in their stored order; QJsonObject would sort the keys.
using OrderedEntries = QList<std::pair<QString, QJsonValue>>;
OrderedEntries _toMap(const Message &message);
// Reads a cached message back; an entry whose id comes back empty is not a message.
Message _fromMap(const QJsonObject &entry);
// The stored text of a history: a JSON array of `_toMap` objects, keys in their stored order.
QByteArray _toJsonText(const QList<Message> &messages);
} // namespace ChatHistoryStore
