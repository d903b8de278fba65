/*
 * Stores, serves and searches the chat messages of an in-memory server. Messages sent through the
 * route and those seeded by postMessageAs both end in _appendMessage, which numbers them, updates
 * member state and pushes a frame to each member. messageJson renders a message for one viewer, so
 * two people can get different views of it, and read state is worked out afresh from the members'
 * readSeq. Recall and delete only set flags on the stored message. The routes finish their checks
 * before they change anything, so a refused request leaves the conversation as it was.
 */
#include "mobile/models/clock.h"
#include "support/fake_backend.h"

#include <QJsonArray>
#include <algorithm>

namespace {

constexpr int kMessagePageSize = 50;
constexpr int kSearchLimit = 20;
constexpr int kMaxSearchLimit = 50;

// Cuts out the match with up to 12 characters on either side and marks each shortened end with an
// ellipsis. For a 3-character match at 20 in a text of 40, from is 8 and to is 35, so both ends
// get one; a match at 5 gives from 0 and no leading ellipsis.
QString snippetAround(const QString &text, qsizetype at, qsizetype length)
{
    constexpr qsizetype kContext = 12;
    const qsizetype from = std::max<qsizetype>(0, at - kContext);
    const qsizetype to = std::min<qsizetype>(text.size(), at + length + kContext);
    QString s = text.mid(from, to - from).simplified();
    if (from > 0)
        s.prepend(QStringLiteral("…"));
    if (to < text.size())
        s.append(QStringLiteral("…"));
    return s;
}

} // namespace

// --- state ---------------------------------------------------------------------------------------------

std::optional<FakeMessage> FakeBackend::message(const QString &conversationId, const QString &messageId) const
{
    const FakeConversation *c = conversation(conversationId);
    if (!c)
        return std::nullopt;
    for (const FakeMessage &m : c->messages) {
        if (m.id == messageId)
            return m;
    }
    return std::nullopt;
}

// Builds the quoted preview as this viewer may see it. A quote that was recalled, deleted for
// everyone or deleted by this viewer looks like one that is not in the conversation: empty content
// and unavailable set, so its text is not repeated in the reply.
QJsonObject FakeBackend::_replyJson(
    const FakeConversation &c, const QString &replyToId, const QString &viewerId) const
{
    for (const FakeMessage &q : c.messages) {
        if (q.id != replyToId)
            continue;
        if (q.recalled || q.deletedForEveryone || q.deletedFor.contains(viewerId)) {
            return QJsonObject{{QStringLiteral("id"), q.id}, {QStringLiteral("content"), QString()},
                {QStringLiteral("unavailable"), true}};
        }
        return QJsonObject{{QStringLiteral("id"), q.id}, {QStringLiteral("type"), q.type},
            {QStringLiteral("content"), q.content}, {QStringLiteral("unavailable"), false}};
    }
    return QJsonObject{{QStringLiteral("id"), replyToId}, {QStringLiteral("content"), QString()},
        {QStringLiteral("unavailable"), true}};
}

QJsonObject FakeBackend::messageJson(const FakeMessage &m, const QString &viewerId) const
{
    const FakeConversation *c = conversation(m.conversationId);
    // Starting from extra means that the fields inserted below win over entries of the same name
    // in it.
    QJsonObject o = m.extra;
    o.insert(QStringLiteral("id"), m.id);
    o.insert(QStringLiteral("conversation_id"), m.conversationId);
    o.insert(QStringLiteral("sender_id"), m.senderId);
    o.insert(QStringLiteral("content"), m.content);
    o.insert(QStringLiteral("type"), m.type);
    o.insert(QStringLiteral("created_at"), isoTime(m.createdAt));
    if (!m.clientMsgId.isEmpty())
        o.insert(QStringLiteral("client_msg_id"), m.clientMsgId);
    if (!m.fileName.isEmpty())
        o.insert(QStringLiteral("file_name"), m.fileName);
    if (m.fileSize)
        o.insert(QStringLiteral("file_size"), double(*m.fileSize));
    if (c && !m.replyToId.isEmpty())
        o.insert(QStringLiteral("reply"), _replyJson(*c, m.replyToId, viewerId));

    // Read state counts the other members who read it and let their readers tell.
    int readers = 0;
    int others = 0;
    if (c) {
        for (const auto &[id, s] : c->members) {
            if (id == m.senderId)
                continue;
            ++others;
            const FakeAccount *a = user(id);
            if (s.readSeq >= m.seq && a && a->readReceiptsEnabled)
                ++readers;
        }
    }
    // Status is 4 only when there is at least one other member and each of them counts as a
    // reader. With three others, two of whom have read it with receipts on, read_count is 2,
    // member_count is 3 and status stays 2. A member with receipts off is not counted, however far
    // they have read.
    o.insert(QStringLiteral("status"), others > 0 && readers == others ? 4 : 2);
    if (c && c->type == 2) {
        o.insert(QStringLiteral("read_count"), readers);
        o.insert(QStringLiteral("member_count"), others);
    }
    return o;
}

// Overwrites the id, conversation and seq whatever the caller set, but keeps a valid createdAt, so
// seeded messages can be backdated. The sender must already be a member, because members[...]
// would otherwise create an entry. The returned reference points into c.messages and holds only
// until that list next changes size.
FakeMessage &FakeBackend::_appendMessage(FakeConversation &c, FakeMessage m)
{
    m.id = newObjectId();
    m.conversationId = c.id;
    m.seq = _nextSeq++;
    if (!m.createdAt.isValid())
        m.createdAt = Clock::now();
    c.messages.append(std::move(m));
    FakeMessage &stored = c.messages.last();
    // Sending counts as reading up to this point: with the mark at 7 and a new seq of 12, the
    // sender has now read everything up to 12.
    c.members[stored.senderId].readSeq = stored.seq;
    // A new message brings the conversation back for members who had hidden it.
    for (auto &[id, s] : c.members)
        s.hidden = false;
    // Each member gets their own rendering, since a quoted message may be unavailable to one and
    // readable to another.
    for (const QString &member : c.memberIds) {
        pushToUser(member,
            QJsonObject{{QStringLiteral("type"), QStringLiteral("message")},
                {QStringLiteral("message"), messageJson(stored, member)}});
    }
    return stored;
}

// Posts directly, without the route's checks for retries, type, empty content, blocks or muting.
// An unknown conversation or a sender who is not a member yields an empty id, and nothing is
// stored.
QString FakeBackend::postMessageAs(const QString &senderId, const QString &conversationId,
    const QString &content, const SeededMessageFields &spec)
{
    auto it = _conversations.find(conversationId);
    if (it == _conversations.end() || it->second.members.count(senderId) == 0)
        return {};
    FakeMessage m;
    m.senderId = senderId;
    m.content = content;
    m.type = spec.type;
    m.fileName = spec.fileName;
    m.fileSize = spec.fileSize;
    m.replyToId = spec.replyToId;
    m.clientMsgId = spec.clientMsgId;
    m.createdAt = spec.createdAt;
    return _appendMessage(it->second, std::move(m)).id;
}

// --- routes --------------------------------------------------------------------------------------------

void FakeBackend::_installMessageRoutes()
{
    const QString post = QStringLiteral("POST");

    route(
        QStringLiteral("GET"), QStringLiteral("/api/v1/conversations/([^/]+)/messages"), [this](Call &call) {
            const FakeConversation &c = _memberConversation(call.args.at(0), call.userId);
            // end is exclusive, so the message named by before is not repeated. With 120 visible
            // messages the first page holds indexes 70 to 119, and asking before the one at 70
            // gives 20 to 69.
            qsizetype end = c.messages.size();
            const QString before = call.query(QStringLiteral("before"));
            if (!before.isEmpty()) {
                const auto at = std::find_if(c.messages.cbegin(), c.messages.cend(),
                    [&before](const FakeMessage &m) { return m.id == before; });
                if (at == c.messages.cend())
                    throw FakeFailure{QStringLiteral("消息不存在"), 404};
                end = at - c.messages.cbegin();
            }
            QList<const FakeMessage *> page;
            // Walks from newest to oldest and prepends, which leaves the page oldest first.
            // Messages the caller may not see are skipped and do not use up the page size.
            for (qsizetype i = end - 1; i >= 0 && page.size() < kMessagePageSize; --i) {
                if (_visibleTo(c, c.messages.at(i), call.userId))
                    page.prepend(&c.messages.at(i));
            }
            QJsonArray list;
            for (const FakeMessage *m : page)
                list.append(messageJson(*m, call.userId));
            return FakeReply::ok(list);
        });

    route(post, QStringLiteral("/api/v1/conversations/([^/]+)/messages"), [this](Call &call) {
        FakeConversation &c = _memberConversation(call.args.at(0), call.userId);
        const QJsonObject b = call.body();
        const QString clientMsgId = b.value(QStringLiteral("client_msg_id")).toString();
        // A retried send must not post twice.
        if (!clientMsgId.isEmpty()) {
            // This runs before validation, so a retry gets the stored message back, without a
            // second push, even if the sender has been muted since. The client id is compared only
            // within this conversation and for this sender.
            for (const FakeMessage &m : std::as_const(c.messages)) {
                if (m.senderId == call.userId && m.clientMsgId == clientMsgId)
                    return FakeReply::ok(messageJson(m, call.userId));
            }
        }
        FakeMessage m;
        m.senderId = call.userId;
        m.clientMsgId = clientMsgId;
        m.content = b.value(QStringLiteral("content")).toString();
        const QJsonValue type = b.value(QStringLiteral("type"));
        // A missing or null type means 1. Anything that is not a whole number, such as the text
        // "3", becomes 0 and fails the range check.
        m.type = type.isUndefined() || type.isNull() ? 1 : type.toInt(0);
        if (m.type < 1 || m.type > 6)
            throw FakeFailure{QStringLiteral("消息类型无效")};
        if (m.type == 1)
            m.content = m.content.trimmed();
        if (m.content.isEmpty())
            throw FakeFailure{QStringLiteral("消息内容不能为空")};
        m.fileName = b.value(QStringLiteral("file_name")).toString();
        if (b.value(QStringLiteral("file_size")).isDouble())
            m.fileSize = qint64(b.value(QStringLiteral("file_size")).toDouble());
        const QString replyTo = b.value(QStringLiteral("reply_to_id")).toVariant().toString();
        if (!replyTo.isEmpty()) {
            const bool known = std::any_of(c.messages.cbegin(), c.messages.cend(),
                [&](const FakeMessage &q) { return q.id == replyTo && _visibleTo(c, q, call.userId); });
            if (!known)
                throw FakeFailure{QStringLiteral("引用的消息不存在")};
            m.replyToId = replyTo;
        }
        if (c.type == 1) {
            for (const QString &peer : c.memberIds) {
                if (peer != call.userId && _blocked(peer, call.userId))
                    throw FakeFailure{QStringLiteral("消息已发出，但被对方拒收了")};
            }
        } else {
            const FakeMemberState &me = c.members[call.userId];
            const bool admin = call.userId == c.ownerId || me.role == 1 || me.role == 2;
            // A personal mute binds whatever the role, while muteAll spares the owner and members
            // with role 1 or 2.
            if (me.groupMuted || (c.muteAll && !admin))
                throw FakeFailure{QStringLiteral("你已被禁言")};
        }
        const FakeMessage &stored = _appendMessage(c, std::move(m));
        return FakeReply::ok(messageJson(stored, call.userId));
    });

    route(post, QStringLiteral("/api/v1/conversations/([^/]+)/messages/([^/]+)/recall"), [this](Call &call) {
        FakeConversation &c = _memberConversation(call.args.at(0), call.userId);
        const QString messageId = call.args.at(1);
        auto m = std::find_if(c.messages.begin(), c.messages.end(),
            [&messageId](const FakeMessage &x) { return x.id == messageId; });
        if (m == c.messages.end() || !_visibleTo(c, *m, call.userId))
            throw FakeFailure{QStringLiteral("消息不存在"), 404};
        if (m->senderId != call.userId)
            throw FakeFailure{QStringLiteral("只能撤回自己发送的消息"), 403};
        // A window of zero or less turns the limit off. With 120 seconds, a message 120 seconds
        // old can still be recalled, and one of 121 fails with a text naming 2 minutes.
        if (_recallWindow.count() > 0 && m->createdAt.secsTo(Clock::now()) > _recallWindow.count())
            throw FakeFailure{QStringLiteral("超过 %1 分钟的消息无法撤回").arg(_recallWindow.count() / 60)};
        // The message stays in the list, so it still works as a before cursor, and replies quoting
        // it turn unavailable.
        m->recalled = true;
        pushToMembers(c.id,
            QJsonObject{{QStringLiteral("type"), QStringLiteral("recall")},
                {QStringLiteral("conversation_id"), c.id}, {QStringLiteral("message_id"), messageId}});
        return FakeReply::ok();
    });

    route(post, QStringLiteral("/api/v1/conversations/([^/]+)/messages/delete"), [this](Call &call) {
        FakeConversation &c = _memberConversation(call.args.at(0), call.userId);
        const QJsonObject b = call.body();
        // Any scope other than "everyone", including a missing one, deletes for the caller only.
        const bool everyone = b.value(QStringLiteral("scope")).toString() == QStringLiteral("everyone");
        QStringList ids;
        for (const QJsonValue &v : b.value(QStringLiteral("message_ids")).toArray()) {
            const QString id = v.toVariant().toString();
            if (!id.isEmpty() && !ids.contains(id))
                ids.append(id);
        }
        if (ids.isEmpty())
            throw FakeFailure{QStringLiteral("请选择消息")};
        // All ids are resolved and checked before the first flag is set, so one unknown or
        // forbidden id fails the request with nothing deleted. The pointers stay good because the
        // list is not resized in between.
        QList<FakeMessage *> targets;
        for (const QString &id : std::as_const(ids)) {
            auto m = std::find_if(
                c.messages.begin(), c.messages.end(), [&id](const FakeMessage &x) { return x.id == id; });
            if (m == c.messages.end())
                throw FakeFailure{QStringLiteral("消息不存在"), 404};
            if (everyone && m->senderId != call.userId && call.userId != c.ownerId)
                throw FakeFailure{QStringLiteral("只能为所有人删除自己发送的消息"), 403};
            targets.append(&*m);
        }
        for (FakeMessage *m : targets) {
            if (everyone)
                m->deletedForEveryone = true;
            else
                m->deletedFor.insert(call.userId);
        }
        const QJsonObject frame{{QStringLiteral("type"), QStringLiteral("message_deleted")},
            {QStringLiteral("conversation_id"), c.id},
            {QStringLiteral("message_ids"), QJsonArray::fromStringList(ids)},
            {QStringLiteral("scope"), everyone ? QStringLiteral("everyone") : QStringLiteral("self")}};
        if (everyone)
            pushToMembers(c.id, frame);
        else
            pushToUser(call.userId, frame);
        return FakeReply::ok();
    });

    route(QStringLiteral("GET"), QStringLiteral("/api/v1/search/messages"), [this](Call &call) {
        const QString q = call.query(QStringLiteral("q")).trimmed();
        if (q.isEmpty())
            throw FakeFailure{QStringLiteral("请输入搜索关键词")};
        bool limitOk = false;
        int limit = call.query(QStringLiteral("limit")).toInt(&limitOk);
        // A limit of 80 is cut to 50, while zero, a negative or an unreadable value falls back to
        // 20. The cursor is an offset into the sorted hits, and an unreadable one starts at 0.
        limit = limitOk && limit > 0 ? std::min(limit, kMaxSearchLimit) : kSearchLimit;
        const int offset = std::max(0, call.query(QStringLiteral("cursor")).toInt());

        struct Hit {
            const FakeConversation *c;
            const FakeMessage *m;
            qsizetype at;
        };
        QList<Hit> hits;
        for (const auto &[id, c] : _conversations) {
            if (c.members.count(call.userId) == 0)
                continue;
            for (const FakeMessage &m : c.messages) {
                if (m.type != 1 || !_visibleTo(c, m, call.userId))
                    continue;
                const qsizetype at = m.content.indexOf(q, 0, Qt::CaseInsensitive);
                if (at >= 0)
                    hits.append(Hit{&c, &m, at});
            }
        }
        // seq comes from one counter shared by the conversations, so it can order hits across
        // them, latest posted first.
        std::sort(hits.begin(), hits.end(), [](const Hit &x, const Hit &y) { return x.m->seq > y.m->seq; });

        QJsonArray items;
        for (qsizetype i = offset; i < hits.size() && items.size() < limit; ++i) {
            const Hit &h = hits.at(i);
            const QJsonObject chat = conversationJson(h.c->id, call.userId);
            const FakeAccount *sender = user(h.m->senderId);
            items.append(QJsonObject{
                {QStringLiteral("conversation_id"), h.c->id},
                {QStringLiteral("conversation_title"), chat.value(QStringLiteral("title"))},
                {QStringLiteral("conversation_type"), h.c->type},
                {QStringLiteral("avatar"), chat.value(QStringLiteral("avatar")).toString()},
                {QStringLiteral("avatar_color"), chat.value(QStringLiteral("avatar_color"))},
                {QStringLiteral("message_id"), h.m->id},
                {QStringLiteral("sender_id"), h.m->senderId},
                {QStringLiteral("sender_name"), sender ? sender->nickname : QString()},
                {QStringLiteral("type"), h.m->type},
                {QStringLiteral("created_at"), isoTime(h.m->createdAt)},
                {QStringLiteral("snippet"), snippetAround(h.m->content, h.at, q.size())},
            });
        }
        // With 45 hits and a limit of 20, offset 20 gives next 40 and has_more true; offset 40
        // yields 5 items, next 45 and no next_cursor.
        const qsizetype next = offset + items.size();
        QJsonObject page{{QStringLiteral("items"), items}, {QStringLiteral("has_more"), next < hits.size()}};
        if (next < hits.size())
            page.insert(QStringLiteral("next_cursor"), QString::number(next));
        return FakeReply::ok(page);
    });
}
