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

#include <qcoro/qcorotask.h>

// Per signed-in user and conversation: the newest 50 messages, the ids hidden on this computer and
// the unsent draft. Holds no state of its own; every call goes to the key-value store. An empty user
// or conversation id makes any call a no-op that reads nothing.
namespace ChatHistoryStore {
inline constexpr int kKeep = 50;

QCoro::Task<void> save(const QString &user, const QString &chat, const QList<Message> &messages);
QCoro::Task<QList<Message>> read(const QString &user, const QString &chat);
QCoro::Task<void> upsert(const QString &user, const QString &chat, const Message &message);
QCoro::Task<void> remove(const QString &user, const QString &chat);
QCoro::Task<void> saveHidden(const QString &user, const QString &chat, const QList<QString> &ids);
QCoro::Task<void> clearHidden(const QString &user, const QString &chat);
QCoro::Task<QHash<QString, QSet<QString>>> readAllHidden(const QString &user);
QCoro::Task<void> saveDraft(const QString &user, const QString &chat, const QString &text);
QCoro::Task<QHash<QString, QString>> readDrafts(const QString &user);
QCoro::Task<void> clearUser(const QString &user);
QCoro::Task<int> count(const QString &user);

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
