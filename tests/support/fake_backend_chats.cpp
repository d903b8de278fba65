/*
 * Holds the fake server's conversations in memory and answers the chat routes from them. State
 * sits at two levels: a conversation carries the shared messages, while each member's entry
 * carries what is personal, such as the read and cleared positions and the hidden flag. Handlers
 * look the conversation up through _memberConversation, change the caller's own entry, push a
 * small frame and answer with conversationJson, which renders the conversation for one viewer.
 * Positions are message seq numbers, and the code relies on messages being stored in rising seq
 * order, so the last one is the newest.
 */
#include "mobile/models/clock.h"
#include "support/fake_backend.h"

#include <QJsonArray>
#include <algorithm>

// --- state ---------------------------------------------------------------------------------------------

const FakeConversation *FakeBackend::conversation(const QString &id) const
{
    // The pointer leads into the stored map, not to a copy, so it must not be kept past
    // removeConversation.
    auto it = _conversations.find(id);
    return it == _conversations.end() ? nullptr : &it->second;
}

// Scans the conversations for a type 1 entry holding both users and exactly two member ids. Hidden
// chats match too, which lets a chat that both sides hid be found again instead of duplicated.
std::optional<QString> FakeBackend::privateChatBetween(const QString &a, const QString &b) const
{
    for (const auto &[id, c] : _conversations) {
        if (c.type == 1 && c.members.count(a) != 0 && c.members.count(b) != 0 && c.memberIds.size() == 2)
            return id;
    }
    return std::nullopt;
}

// Returns the existing chat if the pair has one, after making it visible again to both users. The
// POST route differs: it unhides an existing chat for the caller only.
QString FakeBackend::createPrivateChat(const QString &a, const QString &b)
{
    if (const auto existing = privateChatBetween(a, b)) {
        _conversations[*existing].members[a].hidden = false;
        _conversations[*existing].members[b].hidden = false;
        return *existing;
    }
    FakeConversation c;
    c.id = newObjectId();
    c.type = 1;
    c.memberIds = {a, b};
    c.members[a] = {};
    c.members[b] = {};
    c.createdAt = Clock::now();
    // Copied before the move, because c.id can't be relied on once c has been moved from.
    const QString id = c.id;
    _conversations[id] = std::move(c);
    return id;
}

QString FakeBackend::createGroup(const QString &ownerId, const QString &title, const QStringList &memberIds)
{
    FakeConversation c;
    c.id = newObjectId();
    c.type = 2;
    c.title = title;
    c.ownerId = ownerId;
    c.avatarColor = QStringLiteral("#4CAF50");
    c.createdAt = Clock::now();
    c.memberIds.append(ownerId);
    c.members[ownerId].role = 1;
    for (const QString &m : memberIds) {
        // Skips ids already added, including the owner repeated in memberIds, and ids with no
        // account. With owner 1 and memberIds 2, 2, 1 the group ends up with 1 and 2, given that
        // user 2 exists.
        if (c.members.count(m) == 0 && user(m)) {
            c.memberIds.append(m);
            c.members[m] = {};
        }
    }
    const QString id = c.id;
    _conversations[id] = std::move(c);
    return id;
}

// Moves the read position without pushing any frame, unlike the read route. An unknown
// conversation or a non-member is ignored; that check also keeps members[userId] from creating an
// entry for an outsider.
void FakeBackend::markRead(const QString &userId, const QString &conversationId)
{
    auto it = _conversations.find(conversationId);
    if (it == _conversations.end() || it->second.members.count(userId) == 0)
        return;
    FakeConversation &c = it->second;
    if (!c.messages.isEmpty())
        c.members[userId].readSeq = std::max(c.members[userId].readSeq, c.messages.last().seq);
}

// Gives direct access to the stored entry, so writes through the pointer take effect at once. Null
// means that the conversation is unknown or the user is not in it.
FakeMemberState *FakeBackend::memberState(const QString &conversationId, const QString &userId)
{
    auto it = _conversations.find(conversationId);
    if (it == _conversations.end())
        return nullptr;
    auto member = it->second.members.find(userId);
    return member == it->second.members.end() ? nullptr : &member->second;
}

void FakeBackend::removeConversation(const QString &conversationId)
{
    auto it = _conversations.find(conversationId);
    if (it == _conversations.end())
        return;
    // The list dies with the map entry, so it is copied first; the former members still have to be
    // told.
    const QStringList members = it->second.memberIds;
    _conversations.erase(it);
    const QJsonObject frame{{QStringLiteral("type"), QStringLiteral("conversation_removed")},
        {QStringLiteral("conversation_id"), conversationId}};
    for (const QString &m : members)
        pushToUser(m, frame);
}

// Entry check for the routes on an existing conversation. A missing conversation and one the user
// is not in give the same 404.
FakeConversation &FakeBackend::_memberConversation(const QString &conversationId, const QString &userId)
{
    auto it = _conversations.find(conversationId);
    if (it == _conversations.end() || it->second.members.count(userId) == 0)
        throw FakeFailure{QStringLiteral("会话不存在"), 404};
    return it->second;
}

// The cleared position is inclusive: with clearedSeq 5, message 5 is gone for this viewer and
// message 6 is still there. Recalled messages count as not visible here, so callers that want them
// must test for that themselves.
bool FakeBackend::_visibleTo(const FakeConversation &c, const FakeMessage &m, const QString &viewerId) const
{
    auto member = c.members.find(viewerId);
    if (member == c.members.end() || m.seq <= member->second.clearedSeq)
        return false;
    return !m.recalled && !m.deletedForEveryone && !m.deletedFor.contains(viewerId);
}

// Counted afresh from the messages on each call, so there is no stored counter to keep in step.
// With readSeq 3, an own message 4, a recalled message 5 and a peer's message 6, the result is 1.
int FakeBackend::_unreadFor(const FakeConversation &c, const QString &viewerId) const
{
    auto member = c.members.find(viewerId);
    if (member == c.members.end())
        return 0;
    int n = 0;
    for (const FakeMessage &m : c.messages) {
        if (m.seq > member->second.readSeq && m.senderId != viewerId && _visibleTo(c, m, viewerId))
            ++n;
    }
    return n;
}

// Walks back from the newest message to the first that counts. A recalled message still counts, so
// recalling the latest one does not move the conversation down the list. With nothing left, the
// creation time is used.
QDateTime FakeBackend::_lastActivity(const FakeConversation &c, const QString &viewerId) const
{
    for (auto it = c.messages.crbegin(); it != c.messages.crend(); ++it) {
        if (_visibleTo(c, *it, viewerId) || it->recalled)
            return it->createdAt;
    }
    return c.createdAt;
}

QStringList FakeBackend::conversationsOf(const QString &userId) const
{
    QList<const FakeConversation *> listed;
    for (const auto &[id, c] : _conversations) {
        auto member = c.members.find(userId);
        if (member != c.members.end() && !member->second.hidden)
            listed.append(&c);
    }
    // Newest activity first, as this viewer sees it, so two members can get different orders. The
    // stable sort keeps conversations with equal times in the map's order.
    std::stable_sort(listed.begin(), listed.end(), [this, &userId](const auto *x, const auto *y) {
        return _lastActivity(*x, userId) > _lastActivity(*y, userId);
    });
    QStringList out;
    for (const auto *c : listed)
        out.append(c->id);
    return out;
}

// Renders the conversation for one viewer: flags, unread count, title and preview all depend on
// viewerId. An unknown conversation or a non-member gives an empty object, not a failure.
QJsonObject FakeBackend::conversationJson(const QString &conversationId, const QString &viewerId) const
{
    const FakeConversation *c = conversation(conversationId);
    if (!c || c->members.count(viewerId) == 0)
        return {};
    const FakeMemberState &me = c->members.at(viewerId);
    QJsonObject o{
        {QStringLiteral("id"), c->id},
        {QStringLiteral("type"), c->type},
        {QStringLiteral("unread_count"), _unreadFor(*c, viewerId)},
        {QStringLiteral("is_pinned"), me.pinned},
        {QStringLiteral("is_muted"), me.muted},
        {QStringLiteral("is_archived"), me.archived},
        {QStringLiteral("external_id"), QString()},
        {QStringLiteral("created_at"), isoTime(c->createdAt)},
    };
    if (c->type == 1) {
        QString peer;
        for (const QString &m : c->memberIds) {
            if (m != viewerId)
                peer = m;
        }
        const FakeAccount *p = user(peer);
        const QString remark = remarkOf(viewerId, peer);
        o.insert(QStringLiteral("peer_user_id"), peer);
        // The viewer's own remark for the peer wins over the peer's nickname; without an account
        // the title is empty.
        o.insert(QStringLiteral("title"), !remark.isEmpty() ? remark : p ? p->nickname : QString());
        o.insert(QStringLiteral("avatar_color"), p ? p->avatarColor : c->avatarColor);
        o.insert(QStringLiteral("avatar"), p ? p->avatar : QString());
        o.insert(QStringLiteral("subtitle"), p ? p->bio : QString());
    } else {
        o.insert(QStringLiteral("title"), c->title);
        o.insert(QStringLiteral("avatar_color"), c->avatarColor);
        o.insert(QStringLiteral("subtitle"), QStringLiteral("%1 位成员").arg(c->memberIds.size()));
        QJsonArray members;
        for (const QString &id : c->memberIds) {
            // Throws if an id in memberIds has no entry in members, so code that adds or removes a
            // member has to update both.
            const FakeMemberState &s = c->members.at(id);
            const FakeAccount *a = user(id);
            // Role 1 follows ownerId, whatever role is stored for that member.
            members.append(QJsonObject{
                {QStringLiteral("user_id"), id},
                {QStringLiteral("role"), id == c->ownerId ? 1 : s.role},
                {QStringLiteral("nickname"), s.groupNickname},
                {QStringLiteral("is_muted"), s.groupMuted},
                {QStringLiteral("im_number"), a ? a->imNumber : QString()},
                {QStringLiteral("display_name"), a ? a->nickname : QString()},
                {QStringLiteral("username"), a ? a->username : QString()},
                {QStringLiteral("avatar_color"), a ? a->avatarColor : QString()},
                {QStringLiteral("avatar"), a ? a->avatar : QString()},
            });
        }
        o.insert(QStringLiteral("group"),
            QJsonObject{
                {QStringLiteral("owner_id"), c->ownerId},
                {QStringLiteral("members"), members},
                {QStringLiteral("description"), c->description},
                {QStringLiteral("only_admins_can_invite"), c->onlyAdminsCanInvite},
                {QStringLiteral("only_admins_can_edit_info"), c->onlyAdminsCanEditInfo},
                {QStringLiteral("mute_all"), c->muteAll},
            });
    }
    // The preview: the newest message the viewer still has; a recalled one shows as its notice.
    for (auto it = c->messages.crbegin(); it != c->messages.crend(); ++it) {
        // Everything further back has a lower seq and was cleared as well, so the search can stop.
        if (it->seq <= me.clearedSeq)
            break;
        if (it->deletedForEveryone || it->deletedFor.contains(viewerId))
            continue;
        // Recalled messages must reach this branch, which is why the loop makes its own checks
        // instead of calling _visibleTo. The original text is left out and only the notice is
        // sent.
        if (it->recalled) {
            o.insert(QStringLiteral("last_message"),
                QJsonObject{{QStringLiteral("id"), it->id}, {QStringLiteral("conversation_id"), c->id},
                    {QStringLiteral("sender_id"), it->senderId},
                    {QStringLiteral("content"), QStringLiteral("消息已撤回")}, {QStringLiteral("type"), 1},
                    {QStringLiteral("status"), 2}, {QStringLiteral("created_at"), isoTime(it->createdAt)}});
        } else {
            o.insert(QStringLiteral("last_message"), messageJson(*it, viewerId));
        }
        break;
    }
    return o;
}

// --- routes --------------------------------------------------------------------------------------------

void FakeBackend::_installChatRoutes()
{
    const QString post = QStringLiteral("POST");
    // Names no conversation, only that something changed. The handlers capture it by value because
    // this local is gone when they run.
    const QJsonObject changed{{QStringLiteral("type"), QStringLiteral("conversation")}};

    route(QStringLiteral("GET"), QStringLiteral("/api/v1/conversations"), [this](Call &call) {
        QJsonArray list;
        for (const QString &id : conversationsOf(call.userId))
            list.append(conversationJson(id, call.userId));
        return FakeReply::ok(list);
    });

    route(post, QStringLiteral("/api/v1/conversations"), [this, changed](Call &call) {
        const QJsonValue peerValue = call.body().value(QStringLiteral("peer_user_id"));
        // Accepts the id as a JSON number or a string. Going through qint64 keeps all digits:
        // QString::number on the double itself would turn 1234567 into "1.23457e+06".
        const QString peer = peerValue.isDouble() ? QString::number(qint64(peerValue.toDouble()))
                                                  : peerValue.toString().trimmed();
        if (peer.isEmpty())
            throw FakeFailure{QStringLiteral("缺少对方用户")};
        _account(peer);
        if (peer == call.userId)
            throw FakeFailure{QStringLiteral("不能和自己聊天")};
        const bool existed = privateChatBetween(call.userId, peer).has_value();
        QString id;
        if (existed) {
            id = *privateChatBetween(call.userId, peer);
            // Only the caller's side is unhidden; if the peer hid the chat, it stays hidden for
            // them.
            _conversations[id].members[call.userId].hidden = false;
        } else {
            // The peer sees the conversation once something is said in it.
            id = createPrivateChat(call.userId, peer);
            _conversations[id].members[peer].hidden = true;
        }
        pushToUser(call.userId, changed);
        return FakeReply::ok(conversationJson(id, call.userId));
    });

    route(QStringLiteral("PUT"), QStringLiteral("/api/v1/conversations/([^/]+)/settings"),
        [this, changed](Call &call) {
            FakeConversation &c = _memberConversation(call.args.at(0), call.userId);
            FakeMemberState &me = c.members[call.userId];
            const QJsonObject b = call.body();
            // An absent or null key leaves the field as it is, a boolean sets it, and any other
            // type is refused.
            const auto flag = [&b](const char *key, bool &field) {
                const QJsonValue v = b.value(QLatin1String(key));
                if (v.isBool())
                    field = v.toBool();
                else if (!v.isUndefined() && !v.isNull())
                    throw FakeFailure{QStringLiteral("参数错误")};
            };
            flag("is_pinned", me.pinned);
            flag("is_muted", me.muted);
            flag("is_archived", me.archived);
            pushToUser(call.userId, changed);
            return FakeReply::ok(conversationJson(c.id, call.userId));
        });

    route(post, QStringLiteral("/api/v1/conversations/([^/]+)/read"), [this](Call &call) {
        FakeConversation &c = _memberConversation(call.args.at(0), call.userId);
        FakeMemberState &me = c.members[call.userId];
        const qint64 newest = c.messages.isEmpty() ? 0 : c.messages.last().seq;
        // Only a real advance counts, so a repeated read request pushes no second frame.
        if (newest > me.readSeq) {
            me.readSeq = newest;
            const FakeAccount *reader = user(call.userId);
            // The position has already moved by now; the reader's setting only decides whether the
            // others are told.
            if (reader && reader->readReceiptsEnabled) {
                pushToMembers(c.id,
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("read")},
                        {QStringLiteral("conversation_id"), c.id},
                        {QStringLiteral("reader_id"), call.userId}},
                    call.userId);
            }
        }
        return FakeReply::ok();
    });

    route(post, QStringLiteral("/api/v1/conversations/([^/]+)/hide"), [this, changed](Call &call) {
        FakeConversation &c = _memberConversation(call.args.at(0), call.userId);
        // Membership and messages stay; conversationsOf just skips the entry until the flag is
        // reset.
        c.members[call.userId].hidden = true;
        pushToUser(call.userId, changed);
        return FakeReply::ok();
    });

    route(post, QStringLiteral("/api/v1/conversations/([^/]+)/clear"), [this, changed](Call &call) {
        FakeConversation &c = _memberConversation(call.args.at(0), call.userId);
        FakeMemberState &me = c.members[call.userId];
        if (!c.messages.isEmpty()) {
            // Clearing is a per-member mark, so the messages stay in place for the other members.
            me.clearedSeq = c.messages.last().seq;
            // Cleared messages count as read too, but without a read frame. A later read request
            // finds nothing newer and stays silent as well.
            me.readSeq = std::max(me.readSeq, me.clearedSeq);
        }
        pushToUser(call.userId, changed);
        return FakeReply::ok();
    });
}
