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

QCoro::Task<void> save(QString user, QString chat, QList<Message> messages);
QCoro::Task<QList<Message>> read(QString user, QString chat);
QCoro::Task<void> upsert(QString user, QString chat, Message message);
QCoro::Task<void> remove(QString user, QString chat);
QCoro::Task<void> saveHidden(QString user, QString chat, QList<QString> ids);
QCoro::Task<void> clearHidden(QString user, QString chat);
QCoro::Task<QHash<QString, QSet<QString>>> readAllHidden(QString user);
QCoro::Task<void> saveDraft(QString user, QString chat, QString text);
QCoro::Task<QHash<QString, QString>> readDrafts(QString user);
QCoro::Task<void> clearUser(QString user);
// Only the user's cached histories: the drafts and the hidden ids stay.
QCoro::Task<void> clearMessages(QString user);
QCoro::Task<int> count(QString user);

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
