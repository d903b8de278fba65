/*
 * Keeps friendships, blocks and remarks, and serves the friend, user search and presence routes. A
 * friendship is one unordered pair, while blocks and remarks belong to one side only. Blocking
 * leaves the pair in place: lists hide the friend while the block lasts, and lifting it brings
 * them back. The routes check the request, change these shared sets and then push a small frame to
 * the user whose lists changed.
 */
#include "support/fake_backend.h"

#include <QJsonArray>

namespace {

QString pairKey(const QString &a, const QString &b)
{
    // Puts the shorter id first and falls back to text order for equal lengths, so both argument
    // orders give one key: "10" and "9" become "9|10" either way.
    const bool aFirst = a.size() != b.size() ? a.size() < b.size() : a < b;
    return aFirst ? a + QLatin1Char('|') + b : b + QLatin1Char('|') + a;
}

} // namespace

// --- relations -----------------------------------------------------------------------------------------

bool FakeBackend::_isFriend(const QString &a, const QString &b) const
{
    return a != b && _friendPairs.contains(pairKey(a, b));
}

bool FakeBackend::_blocked(const QString &byId, const QString &whomId) const
{
    auto it = _blocks.find(byId);
    return it != _blocks.end() && it->second.contains(whomId);
}

void FakeBackend::makeFriends(const QString &a, const QString &b)
{
    // Both accounts must exist and differ; otherwise the call does nothing.
    if (a != b && user(a) && user(b))
        _friendPairs.insert(pairKey(a, b));
}

void FakeBackend::setRemark(const QString &ownerId, const QString &friendId, const QString &remark)
{
    // A blank remark removes the entry, so remarkOf then returns an empty string.
    if (remark.trimmed().isEmpty())
        _remarks[ownerId].erase(friendId);
    else
        _remarks[ownerId][friendId] = remark.trimmed();
}

void FakeBackend::blockUser(const QString &byId, const QString &whomId)
{
    if (byId != whomId)
        _blocks[byId].insert(whomId);
}

QStringList FakeBackend::friendsOf(const QString &userId) const
{
    QStringList out;
    for (const auto &[id, a] : _accounts) {
        // Leaves out friends this user has blocked, but not friends who have blocked this user.
        if (_isFriend(userId, id) && !_blocked(userId, id))
            out.append(id);
    }
    return out;
}

QStringList FakeBackend::blockedBy(const QString &userId) const
{
    // Returns the people userId has blocked, not those who have blocked userId. Going through
    // _accounts drops ids without an account and gives the list the order of the accounts.
    QStringList out;
    if (auto it = _blocks.find(userId); it != _blocks.end()) {
        for (const auto &[id, a] : _accounts) {
            if (it->second.contains(id))
                out.append(id);
        }
    }
    return out;
}

QString FakeBackend::remarkOf(const QString &ownerId, const QString &friendId) const
{
    auto owner = _remarks.find(ownerId);
    if (owner == _remarks.end())
        return {};
    auto it = owner->second.find(friendId);
    return it == owner->second.end() ? QString() : it->second;
}

QStringList FakeBackend::_contactsOf(const QString &userId) const
{
    // Collects friends, blocked ones included, and everyone who shares a conversation with the
    // user. The set removes duplicates, and the sort is needed because a QSet has no stable order.
    QSet<QString> ids;
    for (const auto &[id, a] : _accounts) {
        if (_isFriend(userId, id))
            ids.insert(id);
    }
    for (const auto &[cid, c] : _conversations) {
        if (c.members.count(userId) == 0)
            continue;
        for (const QString &m : c.memberIds)
            ids.insert(m);
    }
    ids.remove(userId);
    QStringList out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

QJsonObject FakeBackend::friendJson(const QString &viewerId, const QString &userId) const
{
    QJsonObject o = profileJson(userId);
    o.insert(QStringLiteral("remark"), remarkOf(viewerId, userId));
    return o;
}

void FakeBackend::_pushFriends(const QString &userId)
{
    pushToUser(userId, QJsonObject{{QStringLiteral("type"), QStringLiteral("friends")}});
}

// --- routes --------------------------------------------------------------------------------------------

void FakeBackend::_installUserRoutes()
{
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");
    const QString del = QStringLiteral("DELETE");

    route(get, QStringLiteral("/api/v1/friends"), [this](Call &call) {
        QJsonArray list;
        for (const QString &id : friendsOf(call.userId))
            list.append(friendJson(call.userId, id));
        return FakeReply::ok(list);
    });

    route(post, QStringLiteral("/api/v1/friends"), [this](Call &call) {
        const QJsonObject b = call.body();
        const QString imNumber = b.value(QStringLiteral("im_number")).toVariant().toString().trimmed();
        const QString byId = b.value(QStringLiteral("user_id")).toVariant().toString().trimmed();
        QString target;
        for (const auto &[id, a] : _accounts) {
            // im_number takes precedence: user_id is looked at only when no number was given.
            if ((!imNumber.isEmpty() && a.imNumber == imNumber) || (imNumber.isEmpty() && id == byId))
                target = id;
        }
        if (target.isEmpty())
            throw FakeFailure{QStringLiteral("用户不存在"), 404};
        if (target == call.userId)
            throw FakeFailure{QStringLiteral("不能添加自己为好友")};
        if (_blocked(target, call.userId))
            throw FakeFailure{QStringLiteral("对方拒绝添加你为好友")};
        // A friend the caller has blocked passes this check, so adding them again lifts the block
        // below instead of failing.
        if (_isFriend(call.userId, target) && !_blocked(call.userId, target))
            throw FakeFailure{QStringLiteral("对方已经是你的好友")};
        makeFriends(call.userId, target);
        if (auto it = _blocks.find(call.userId); it != _blocks.end())
            it->second.remove(target);
        // Adding opens the private conversation on the adder's side, ready for a first message.
        const bool existed = privateChatBetween(call.userId, target).has_value();
        // existed has to be determined before this call, which makes sure the chat is there. Only
        // a newly made chat is hidden on the target's side, so it stays out of their way until
        // _appendMessage clears the flag with the first message. A chat that was there before
        // keeps its state for the target.
        const QString chatId = createPrivateChat(call.userId, target);
        if (!existed)
            _conversations[chatId].members[target].hidden = true;
        _pushFriends(target);
        pushToUser(call.userId, QJsonObject{{QStringLiteral("type"), QStringLiteral("conversation")}});
        return FakeReply::ok(friendJson(call.userId, target));
    });

    route(del, QStringLiteral("/api/v1/friends/([^/]+)"), [this](Call &call) {
        const QString target = call.args.at(0);
        if (!_isFriend(call.userId, target))
            throw FakeFailure{QStringLiteral("对方还不是好友")};
        // The pair goes for both sides, but the remark and the chat's visibility change only for
        // the caller. The conversation and its messages remain, and the former friend keeps their
        // own remark.
        _friendPairs.remove(pairKey(call.userId, target));
        _remarks[call.userId].erase(target);
        if (const auto chat = privateChatBetween(call.userId, target))
            _conversations[*chat].members[call.userId].hidden = true;
        _pushFriends(target);
        return FakeReply::ok();
    });

    route(post, QStringLiteral("/api/v1/friends/([^/]+)/block"), [this](Call &call) {
        const QString target = call.args.at(0);
        _account(target);
        if (target == call.userId)
            throw FakeFailure{QStringLiteral("不能拉黑自己")};
        blockUser(call.userId, target);
        // Only the caller is notified; the blocked user gets no frame.
        _pushFriends(call.userId);
        return FakeReply::ok();
    });

    route(del, QStringLiteral("/api/v1/friends/([^/]+)/block"), [this](Call &call) {
        const QString target = call.args.at(0);
        _account(target);
        if (auto it = _blocks.find(call.userId); it != _blocks.end())
            it->second.remove(target);
        // If the two were friends before the block, the pair is still there, so the friend shows
        // up again in the caller's list.
        _pushFriends(call.userId);
        return FakeReply::ok();
    });

    route(get, QStringLiteral("/api/v1/friends/blocked"), [this](Call &call) {
        QJsonArray list;
        for (const QString &id : blockedBy(call.userId))
            list.append(friendJson(call.userId, id));
        return FakeReply::ok(list);
    });

    route(QStringLiteral("PUT"), QStringLiteral("/api/v1/friends/([^/]+)/remark"), [this](Call &call) {
        const QString target = call.args.at(0);
        if (target == call.userId)
            throw FakeFailure{QStringLiteral("不能给自己设置备注")};
        if (!_isFriend(call.userId, target))
            throw FakeFailure{QStringLiteral("对方还不是好友")};
        // Trimming comes before the length check, so outer spaces do not count towards the 32. An
        // empty remark is allowed and clears the old one through setRemark.
        const QString remark = call.body().value(QStringLiteral("remark")).toString().trimmed();
        if (remark.size() > 32)
            throw FakeFailure{QStringLiteral("备注不能超过 32 个字")};
        setRemark(call.userId, target, remark);
        return FakeReply::ok(friendJson(call.userId, target));
    });

    route(get, QStringLiteral("/api/v1/users/search"), [this](Call &call) {
        const QString imNumber = call.query(QStringLiteral("im_number")).trimmed();
        if (imNumber.isEmpty())
            throw FakeFailure{QStringLiteral("请输入 IM 号")};
        for (const auto &[id, a] : _accounts) {
            // The number must match in full; the first account that has it is the answer.
            if (a.imNumber != imNumber)
                continue;
            QJsonObject o = friendJson(call.userId, id);
            o.insert(QStringLiteral("is_self"), id == call.userId);
            // Matches what friendsOf lists: a friend the caller has blocked is reported as not a
            // friend, with blocked_by_me set.
            o.insert(QStringLiteral("is_friend"), _isFriend(call.userId, id) && !_blocked(call.userId, id));
            o.insert(QStringLiteral("blocked_by_me"), _blocked(call.userId, id));
            return FakeReply::ok(o);
        }
        throw FakeFailure{QStringLiteral("用户不存在"), 404};
    });

    route(get, QStringLiteral("/api/v1/presence"), [this](Call &call) {
        QJsonArray online;
        QJsonObject lastSeen;
        for (const QString &id : _contactsOf(call.userId)) {
            // A contact lands in one of the two results at most: someone offline without a valid
            // last-seen time appears in neither.
            if (isOnline(id))
                online.append(id);
            else if (const FakeAccount *a = user(id); a && a->lastSeen.isValid())
                lastSeen.insert(id, isoTime(a->lastSeen));
        }
        return FakeReply::ok(
            QJsonObject{{QStringLiteral("online_ids"), online}, {QStringLiteral("last_seen"), lastSeen}});
    });
}
