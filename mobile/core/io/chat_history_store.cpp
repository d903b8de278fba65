/*
 * Keeps each conversation's history as one JSON text, with hidden ids and the draft in entries of
 * their own, under keys made of a prefix, the user and the conversation. An upsert reads the
 * history, merges by id and hands it to save, which cuts it to the newest messages and writes them
 * out through `_toMap`. Reading parses that text and rebuilds each message with `_fromMap`. Work
 * on a whole user finds its entries by key prefix, so the key layout is what ties these functions
 * together.
 */
#include "mobile/core/io/chat_history_store.h"

#include "mobile/core/io/key_value_store.h"
#include "mobile/models/clock.h"
#include "mobile/models/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Stored keys begin with these, so changing one strands what is already saved. None is the start
// of another, which keeps a scan for one kind from picking up the others.
const QString kMessagesPrefix = QStringLiteral("chat_msgs_");
const QString kHiddenPrefix = QStringLiteral("chat_hidden_");
const QString kDraftPrefix = QStringLiteral("chat_draft_");

KeyValueStore &kv()
{
    return KeyValueStore::instance();
}

QString userPrefix(const QString &base, const QString &user)
{
    // The closing "_" ends the user part: a scan for user "1" looks for "chat_msgs_1_" and does
    // not match "chat_msgs_12_".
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
    // Clamps instead of letting the narrowing wrap: 3000000000 becomes 2147483647.
    return static_cast<int>(
        std::clamp<qint64>(*v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// JSON text of one value, escaped exactly as QJsonDocument escapes it.
QByteArray valueText(const QJsonValue &v)
{
    // A QJsonDocument holds an array or an object at the top, so a lone value is wrapped in a
    // one-element array and the two brackets are cut off again.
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
    // QJsonObject lists its keys sorted, so the known ones are picked in this order first and the
    // rest follow sorted: content, id, x is written as id, content, x.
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
        // An object value is written in the key order of a quote; in `_toMap` that is the "reply"
        // entry.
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

// A missing file name or size is written as null, while a missing reply, packet id, read count or
// member count leaves its key out.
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
    // Only the packet's id is cached; `_fromMap` turns it back into a bare reference.
    if (m.redPacket)
        e.append({QStringLiteral("packet_id"), m.redPacket->packetId});
    if (m.readCount)
        e.append({QStringLiteral("read_count"), *m.readCount});
    if (m.memberCount)
        e.append({QStringLiteral("member_count"), *m.memberCount});
    return e;
}

// Falls back field by field instead of refusing the entry: without a readable number the type is
// taken from code 1 and the status from code 2. The caller has to check for an empty id.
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
    // A missing or unreadable time becomes the current time, so such a message counts among the
    // newest when the history is next cut.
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

QList<Message> _newest(const QList<Message> &messages, qsizetype keep)
{
    const auto older = [](const Message &a, const Message &b) { return a.createdAt < b.createdAt; };
    // With 60 messages and keep = 50 this is 10, so positions 10 to 59 stay. With 50 or fewer it
    // is 0 and nothing is dropped.
    const qsizetype from = std::max<qsizetype>(0, messages.size() - keep);
    // Equal times count as in order, so they do not force a sort.
    if (std::is_sorted(messages.cbegin(), messages.cend(), older))
        return messages.mid(from);
    // Sorted through pointers, so that a long history is not copied to find its newest few.
    std::vector<const Message *> order;
    order.reserve(std::size_t(messages.size()));
    for (const Message &m : messages)
        order.push_back(&m);
    // A stable sort leaves messages with equal times in the order they came, as the path without
    // sorting does.
    std::stable_sort(order.begin(), order.end(), [&older](const Message *a, const Message *b) { return older(*a, *b); });
    QList<Message> kept;
    kept.reserve(messages.size() - from);
    for (auto it = order.cbegin() + from; it != order.cend(); ++it)
        kept.append(**it);
    return kept;
}

// Overwrites the stored history with what it is given; merging with older messages is the work of
// `upsert`.
void save(const QString &user, const QString &chat, const QList<Message> &messages)
{
    if (anyEmpty(user, chat))
        return;
    const QString key = _key(user, chat);
    // Removing the key, rather than storing "[]", keeps an empty conversation out of `count`.
    if (messages.isEmpty()) {
        kv().remove(key);
        return;
    }
    kv().setText(key, QString::fromUtf8(_toJsonText(_newest(messages))));
}

QList<Message> read(const QString &user, const QString &chat)
{
    QList<Message> result;
    if (anyEmpty(user, chat))
        return result;
    const QString stored = kv().text(_key(user, chat)).value_or(QString());
    if (stored.isEmpty())
        return result;
    // A value that is not a JSON array (never written by save) reads as no history; it is left in place
    // and replaced by the next save.
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    if (!doc.isArray())
        return result;
    for (const QJsonValue &v : doc.array()) {
        // Entries are judged one by one, so a broken one does not cost the rest of the history.
        if (!v.isObject())
            continue;
        Message m = _fromMap(v.toObject());
        // `upsert` tells messages apart by id, so an entry without one is dropped.
        if (!m.id.isEmpty())
            result.append(std::move(m));
    }
    return result;
}

void upsert(const QString &user, const QString &chat, const Message &message)
{
    upsert(user, chat, QList<Message>{message});
}

void upsert(const QString &user, const QString &chat, const QList<Message> &messages)
{
    if (anyEmpty(user, chat) || messages.isEmpty())
        return;
    // Each incoming message displaces the one with its id and goes to the end, so the last of
    // several duplicates wins. With a, b stored, an incoming a gives b, a; save then puts them
    // back in time order, but if their times are equal a stays behind b.
    QList<Message> kept = read(user, chat);
    for (const Message &incoming : messages) {
        kept.removeIf([&incoming](const Message &m) { return m.id == incoming.id; });
        kept.append(incoming);
    }
    save(user, chat, kept);
}

// Drops the history together with the hidden ids that refer to it; the draft stays.
void remove(const QString &user, const QString &chat)
{
    if (anyEmpty(user, chat))
        return;
    kv().remove(_key(user, chat));
    kv().remove(_hiddenKey(user, chat));
}

// The list replaces the stored one and is not added to it, so the caller passes every id that is
// to stay hidden.
void saveHidden(const QString &user, const QString &chat, const QList<QString> &ids)
{
    if (anyEmpty(user, chat))
        return;
    if (ids.isEmpty())
        kv().remove(_hiddenKey(user, chat));
    else
        kv().setList(_hiddenKey(user, chat), ids);
}

void clearHidden(const QString &user, const QString &chat)
{
    if (anyEmpty(user, chat))
        return;
    kv().remove(_hiddenKey(user, chat));
}

QHash<QString, QSet<QString>> readAllHidden(const QString &user)
{
    QHash<QString, QSet<QString>> result;
    if (user.isEmpty())
        return result;
    const QString prefix = userPrefix(kHiddenPrefix, user);
    for (const QString &key : kv().keysWithPrefix(prefix)) {
        // The rest of the key is the conversation id, even when it contains "_": for user "7",
        // "chat_hidden_7_a_b" gives "a_b".
        const QString chat = key.mid(prefix.size());
        if (chat.isEmpty())
            continue;
        QSet<QString> ids;
        for (const QString &id : kv().list(key).value_or(QStringList()))
            if (!id.isEmpty())
                ids.insert(id);
        // A conversation without usable ids gets no entry, so absence from the result means
        // nothing is hidden there.
        if (!ids.isEmpty())
            result.insert(chat, ids);
    }
    return result;
}

void saveDraft(const QString &user, const QString &chat, const QString &text)
{
    if (anyEmpty(user, chat))
        return;
    // Text of whitespace alone counts as no draft and removes the stored one; spaces around other
    // text do not come back from `readDrafts`.
    const QString draft = text.trimmed();
    if (draft.isEmpty())
        kv().remove(_draftKey(user, chat));
    else
        kv().setText(_draftKey(user, chat), draft);
}

QHash<QString, QString> readDrafts(const QString &user)
{
    QHash<QString, QString> result;
    if (user.isEmpty())
        return result;
    const QString prefix = userPrefix(kDraftPrefix, user);
    for (const QString &key : kv().keysWithPrefix(prefix)) {
        const QString chat = key.mid(prefix.size());
        const QString draft = kv().text(key).value_or(QString()).trimmed();
        if (!chat.isEmpty() && !draft.isEmpty())
            result.insert(chat, draft);
    }
    return result;
}

void clearUser(const QString &user)
{
    if (user.isEmpty())
        return;
    for (const QString &base : {kMessagesPrefix, kDraftPrefix, kHiddenPrefix})
        for (const QString &key : kv().keysWithPrefix(userPrefix(base, user)))
            kv().remove(key);
    // The user asked for these to be gone: the log would keep them readable until its next checkpoint.
    kv().checkpoint();
}

// Narrower than `clearUser`: drafts and hidden ids stay. The checkpoint has to follow the
// removals, since it is there to clear them out of the log.
void clearMessages(const QString &user)
{
    if (user.isEmpty())
        return;
    for (const QString &key : kv().keysWithPrefix(userPrefix(kMessagesPrefix, user)))
        kv().remove(key);
    kv().checkpoint();
}

// Counts conversations with a cached history, not messages, because each conversation has one key.
int count(const QString &user)
{
    if (user.isEmpty())
        return 0;
    return kv().countWithPrefix(userPrefix(kMessagesPrefix, user));
}

} // namespace ChatHistoryStore
