#include "mobile/core/io/chat_history_store.h"

#include "mobile/core/io/key_value_store.h"
#include "mobile/models/clock.h"
#include "mobile/models/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <limits>

namespace {

const QString kMessagesPrefix = QStringLiteral("chat_msgs_");
const QString kHiddenPrefix = QStringLiteral("chat_hidden_");
const QString kDraftPrefix = QStringLiteral("chat_draft_");

KeyValueStore &kv()
{
    return KeyValueStore::instance();
}

QString userPrefix(const QString &base, const QString &user)
{
    return base + user + QLatin1Char('_');
}

bool anyEmpty(const QString &user, const QString &chat)
{
    return user.isEmpty() || chat.isEmpty();
}

std::optional<int> toInt(std::optional<qint64> v)
{
    if (!v)
        return std::nullopt;
    return static_cast<int>(
        std::clamp<qint64>(*v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// JSON text of one value, escaped exactly as QJsonDocument escapes it.
QByteArray valueText(const QJsonValue &v)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray keyText(const QString &key)
{
    return valueText(QJsonValue(key));
}

// A quote keeps the order in which its writer names its keys.
QByteArray replyText(const QJsonObject &reply)
{
    static const QStringList order = {QStringLiteral("id"), QStringLiteral("type"), QStringLiteral("content"),
        QStringLiteral("unavailable")};
    QStringList keys;
    for (const QString &k : order)
        if (reply.contains(k))
            keys.append(k);
    for (const QString &k : reply.keys())
        if (!order.contains(k))
            keys.append(k);
    QByteArray out = "{";
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i)
            out += ',';
        out += keyText(keys[i]) + ':' + valueText(reply.value(keys[i]));
    }
    return out + '}';
}

QByteArray objectText(const ChatHistoryStore::OrderedEntries &entries)
{
    QByteArray out = "{";
    bool first = true;
    for (const auto &[key, value] : entries) {
        if (!first)
            out += ',';
        first = false;
        out += keyText(key) + ':' + (value.isObject() ? replyText(value.toObject()) : valueText(value));
    }
    return out + '}';
}

} // namespace

namespace ChatHistoryStore {

QString _key(const QString &user, const QString &chat)
{
    return userPrefix(kMessagesPrefix, user) + chat;
}
QString _hiddenKey(const QString &user, const QString &chat)
{
    return userPrefix(kHiddenPrefix, user) + chat;
}
QString _draftKey(const QString &user, const QString &chat)
{
    return userPrefix(kDraftPrefix, user) + chat;
}

OrderedEntries _toMap(const Message &m)
{
    OrderedEntries e;
    e.append({QStringLiteral("id"), m.id});
    e.append({QStringLiteral("conversation_id"), m.conversationId});
    e.append({QStringLiteral("sender_id"), m.senderId});
    e.append({QStringLiteral("content"), m.content});
    e.append({QStringLiteral("created_at"), isotime::toUtcText(m.createdAt)});
    e.append({QStringLiteral("type"), wire::code(m.type)});
    e.append({QStringLiteral("status"), wire::code(m.status)});
    e.append(
        {QStringLiteral("file_name"), m.fileName ? QJsonValue(*m.fileName) : QJsonValue(QJsonValue::Null)});
    e.append(
        {QStringLiteral("file_size"), m.fileSize ? QJsonValue(*m.fileSize) : QJsonValue(QJsonValue::Null)});
    if (m.reply)
        e.append({QStringLiteral("reply"), m.reply->toJson()});
    if (m.redPacket)
        e.append({QStringLiteral("packet_id"), m.redPacket->packetId});
    if (m.readCount)
        e.append({QStringLiteral("read_count"), *m.readCount});
    if (m.memberCount)
        e.append({QStringLiteral("member_count"), *m.memberCount});
    return e;
}

Message _fromMap(const QJsonObject &o)
{
    using json::integerOrIgnored;
    Message m;
    m.id = json::anyText(o, QLatin1StringView("id"), QString());
    m.conversationId = json::anyText(o, QLatin1StringView("conversation_id"), QString());
    m.senderId = json::anyText(o, QLatin1StringView("sender_id"), QString());
    m.content = json::textOrIgnored(o, QLatin1StringView("content")).value_or(QString());
    const auto created = json::textOrIgnored(o, QLatin1StringView("created_at"));
    const auto parsed = created ? isotime::parse(*created) : std::nullopt;
    m.createdAt = parsed ? *parsed : Clock::now();
    m.type = wire::messageTypeFromCode(integerOrIgnored(o, QLatin1StringView("type")).value_or(1));
    m.status = wire::messageStatusFromCode(integerOrIgnored(o, QLatin1StringView("status")).value_or(2));
    if (auto name = json::textOrIgnored(o, QLatin1StringView("file_name")); name && !name->isEmpty())
        m.fileName = *name;
    m.fileSize = integerOrIgnored(o, QLatin1StringView("file_size"));
    m.readCount = toInt(integerOrIgnored(o, QLatin1StringView("read_count")));
    m.memberCount = toInt(integerOrIgnored(o, QLatin1StringView("member_count")));
    try {
        m.reply = ReplyPreview::tryParse(o.value(QLatin1StringView("reply")));
    } catch (const JsonKindError &) {
        // Only this store writes the cache; a quote it cannot read is dropped, the message is kept.
        m.reply = std::nullopt;
    }
    const QString packetId = json::anyText(o, QLatin1StringView("packet_id"), QString());
    if (!packetId.isEmpty())
        m.redPacket = RedPacketData::bareReference(packetId);
    return m;
}

QByteArray _toJsonText(const QList<Message> &messages)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (i)
            out += ',';
        out += objectText(_toMap(messages[i]));
    }
    return out + ']';
}

QCoro::Task<void> save(QString user, QString chat, QList<Message> messages)
{
    if (anyEmpty(user, chat))
        co_return;
    const QString key = _key(user, chat);
    if (messages.isEmpty()) {
        kv().remove(key);
        co_return;
    }
    QList<Message> sorted = messages;
    // An ordinary lambda, run on the spot; clang-tidy 16 takes its parameters for the coroutine's own.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const Message &a, const Message &b) { return a.createdAt < b.createdAt; }); // NOLINT(cppcoreguidelines-avoid-reference-coroutine-parameters)
    if (sorted.size() > kKeep)
        sorted.remove(0, sorted.size() - kKeep);
    kv().setText(key, QString::fromUtf8(_toJsonText(sorted)));
}

QCoro::Task<QList<Message>> read(QString user, QString chat)
{
    QList<Message> result;
    if (anyEmpty(user, chat))
        co_return result;
    const QString stored = kv().text(_key(user, chat)).value_or(QString());
    if (stored.isEmpty())
        co_return result;
    // A value that is not a JSON array (never written by save) reads as no history; it is left in place
    // and replaced by the next save.
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    if (!doc.isArray())
        co_return result;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isObject())
            continue;
        Message m = _fromMap(v.toObject());
        if (!m.id.isEmpty())
            result.append(std::move(m));
    }
    co_return result;
}

QCoro::Task<void> upsert(QString user, QString chat, Message message)
{
    if (anyEmpty(user, chat))
        co_return;
    const Message incoming = message; // the caller's copy may be gone once we wait
    const QString u = user, c = chat;
    QList<Message> kept = co_await read(u, c);
    // An ordinary lambda, run on the spot; clang-tidy 16 takes its parameter for the coroutine's own.
    kept.removeIf([&](const Message &m) { return m.id == incoming.id; }); // NOLINT(cppcoreguidelines-avoid-reference-coroutine-parameters)
    kept.append(incoming);
    co_await save(u, c, kept);
}

QCoro::Task<void> remove(QString user, QString chat)
{
    if (anyEmpty(user, chat))
        co_return;
    kv().remove(_key(user, chat));
    kv().remove(_hiddenKey(user, chat));
}

QCoro::Task<void> saveHidden(QString user, QString chat, QList<QString> ids)
{
    if (anyEmpty(user, chat))
        co_return;
    if (ids.isEmpty())
        kv().remove(_hiddenKey(user, chat));
    else
        kv().setList(_hiddenKey(user, chat), ids);
}

QCoro::Task<void> clearHidden(QString user, QString chat)
{
    if (anyEmpty(user, chat))
        co_return;
    kv().remove(_hiddenKey(user, chat));
}

QCoro::Task<QHash<QString, QSet<QString>>> readAllHidden(QString user)
{
    QHash<QString, QSet<QString>> result;
    if (user.isEmpty())
        co_return result;
    const QString prefix = userPrefix(kHiddenPrefix, user);
    for (const QString &key : kv().keysWithPrefix(prefix)) {
        const QString chat = key.mid(prefix.size());
        if (chat.isEmpty())
            continue;
        QSet<QString> ids;
        for (const QString &id : kv().list(key).value_or(QStringList()))
            if (!id.isEmpty())
                ids.insert(id);
        if (!ids.isEmpty())
            result.insert(chat, ids);
    }
    co_return result;
}

QCoro::Task<void> saveDraft(QString user, QString chat, QString text)
{
    if (anyEmpty(user, chat))
        co_return;
    const QString draft = text.trimmed();
    if (draft.isEmpty())
        kv().remove(_draftKey(user, chat));
    else
        kv().setText(_draftKey(user, chat), draft);
}

QCoro::Task<QHash<QString, QString>> readDrafts(QString user)
{
    QHash<QString, QString> result;
    if (user.isEmpty())
        co_return result;
    const QString prefix = userPrefix(kDraftPrefix, user);
    for (const QString &key : kv().keysWithPrefix(prefix)) {
        const QString chat = key.mid(prefix.size());
        const QString draft = kv().text(key).value_or(QString()).trimmed();
        if (!chat.isEmpty() && !draft.isEmpty())
            result.insert(chat, draft);
    }
    co_return result;
}

QCoro::Task<void> clearUser(QString user)
{
    if (user.isEmpty())
        co_return;
    for (const QString &base : {kMessagesPrefix, kDraftPrefix, kHiddenPrefix})
        for (const QString &key : kv().keysWithPrefix(userPrefix(base, user)))
            kv().remove(key);
}

QCoro::Task<void> clearMessages(QString user)
{
    if (user.isEmpty())
        co_return;
    for (const QString &key : kv().keysWithPrefix(userPrefix(kMessagesPrefix, user)))
        kv().remove(key);
}

QCoro::Task<int> count(QString user)
{
    if (user.isEmpty())
        co_return 0;
    co_return kv().countWithPrefix(userPrefix(kMessagesPrefix, user));
}

} // namespace ChatHistoryStore
