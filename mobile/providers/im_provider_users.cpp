/*
 * Keeps friends, blocked users, presence and remarks in step with the server, and answers the name
 * and contact look-ups built on them. Server operations take a session guard, wait for the
 * request, check the guard again and only then change the shared maps and call _notify. Friend
 * sets, blocked sets and remarks are keyed by account id, while knownUsers is one directory for
 * the session, so a user can leave the friend set and still be found by id. Operations that report
 * an outcome hand back a text on failure; refreshFriends and refreshPresence swallow failures, so
 * they can follow a change that has already succeeded.
 */
#include "mobile/core/api/async.h"
#include "mobile/data/mock_data.h"
#include "mobile/models/json_reader.h"
#include "mobile/core/api/api_path.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"
#include "mobile/providers/provider_answers.h"

#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using provider_detail::listAnswer;
using provider_detail::objectAnswer;

namespace {

const QString kRefreshFailed = u"刷新失败"_s;
const QString kCannotBlock = u"无法拉黑"_s;
const QString kCannotUnblock = u"无法取消拉黑"_s;
const QString kRemarkForSelf = u"不能给自己设置备注"_s;
const QString kNotAFriend = u"对方还不是好友"_s;
const QString kRemarkTooLong = u"备注不能超过 32 个字"_s;
// Compared with QString::size() after trimming, which counts UTF-16 units: a character outside the
// basic plane takes two, so 16 of those already fill the limit.
constexpr qsizetype kMaxRemarkLength = 32;

// Ids inside a list: their text form, a null counting as no id at all.
QString idText(const QJsonValue &v)
{
    return json::isAbsent(v) ? QString() : json::anyText(v);
}

} // namespace

// ---- record readers ----

records::ReadContext ImProvider::_readContext() const
{
    // Without a signed-in user the id stays at its default, while the read-receipt switch is still
    // passed on.
    records::ReadContext ctx;
    if (_session.signedInUser)
        ctx.signedInUserId = _session.signedInUser->id;
    ctx.readReceiptsOn = _kept.settings.readReceiptsOn;
    return ctx;
}

User ImProvider::_userFromProfile(const QJsonObject &o) const
{
    return records::userFromProfile(o);
}

// Not const, because reading an entry also files its remark under the signed-in account. That
// happens even if the caller drops the returned user, so code that only wants to check an entry
// calls records::userFromFriend instead.
User ImProvider::_userFromFriend(const QJsonObject &o)
{
    records::FriendEntry entry = records::userFromFriend(o);
    // A remark the server leaves out is no instruction to forget the one kept here.
    if (!entry.remark.isEmpty() && _session.signedInUser)
        _kept.remarks[_session.signedInUser->id].insert(entry.user.id, entry.remark);
    return entry.user;
}

// Adds the user only when the id is new, so a record already in the directory, with its presence
// and last-seen time, is not replaced.
void ImProvider::_rememberUser(const QJsonObject &o)
{
    User user = _userFromProfile(o);
    if (!_session.users.knownUsers.contains(user.id))
        _session.users.knownUsers.insert(user.id, std::move(user));
}

Chat ImProvider::_chatFromJson(const QJsonObject &o) const
{
    return records::chatFromJson(o, _readContext());
}

// ---- friends and presence ----

QCoro::Task<std::optional<QString>> ImProvider::pullRefreshFriends()
{
    const SessionGuard guard = _guard();
    bool touched = false;
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("friends"));
        _ensureLive(guard);
        const QJsonArray entries = listAnswer(answer, u"friends"_s);
        // The ids gather in a local set that replaces the account's friend set only after the last
        // entry has been read. With {b, c} stored and an answer of a and b, the set becomes {a,
        // b}; if the entry for b is bad, {b, c} stays although a is already in the directory.
        QSet<QString> ids;
        ids.reserve(entries.size());
        for (const QJsonValue &entry : entries) {
            if (!entry.isObject())
                throw JsonKindError(u"friends"_s);
            User user = _userFromFriend(entry.toObject());
            // Presence comes from onlineIds, not from the entry, so pulling the friend list does
            // not by itself change who is online.
            user.isOnline = _session.users.onlineIds.contains(user.id);
            // The insert below replaces the whole record, so a last-seen time missing from the
            // entry has to be carried over from the old one.
            if (!user.lastSeen) {
                if (const auto old = _session.users.knownUsers.constFind(user.id); old != _session.users.knownUsers.cend())
                    user.lastSeen = old->lastSeen;
            }
            ids.insert(user.id);
            _session.users.knownUsers.insert(user.id, std::move(user));
            touched = true;
        }
        if (_session.signedInUser)
            _session.users.friendIds.insert(_session.signedInUser->id, std::move(ids));
        _notify({ChangeSet::users, ChangeSet::presence});
        // Presence failures are handled inside refreshPresence, so they do not turn a successful
        // friend pull into an error.
        co_await refreshPresence();
        co_return std::nullopt;
    } catch (...) {
        noteFailure(std::current_exception(), "pullRefreshFriends");
        // The entries read before a bad one are kept, and the views must see them.
        if (touched && guard.live())
            _notify(ChangeSet::users);
        co_return failureOf(std::current_exception(), kRefreshFailed, "pullRefreshFriends");
    }
}

// Drops the failure text: addFriend, blockFriend and unblockFriend have already succeeded at their
// own request when they call this, and a failed follow-up should not be reported as theirs.
QCoro::Task<void> ImProvider::refreshFriends()
{
    co_await pullRefreshFriends();
}

// Collects the whole answer in locals before touching the session, so a failed request or an ended
// session leaves the old presence in place. Nothing after the try block waits, which is why one
// liveness check is enough.
QCoro::Task<void> ImProvider::refreshPresence()
{
    const SessionGuard guard = _guard();
    QSet<QString> online;
    QHash<QString, QDateTime> seen;
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("presence"));
        if (!guard.live())
            co_return;
        // Two answer shapes are accepted: an object with online_ids and last_seen, or a bare array
        // of online ids without times. Any other kind leaves the list empty, and the known users
        // are then all marked offline.
        QJsonArray ids;
        if (answer.isObject()) {
            const QJsonObject o = answer.toObject();
            ids = o.value("online_ids"_L1).toArray();
            const QJsonObject times = o.value("last_seen"_L1).toObject();
            for (auto it = times.begin(); it != times.end(); ++it) {
                if (it.key().isEmpty() || !it.value().isString())
                    continue;
                // A time that cannot be parsed is passed over, which keeps the rest of the answer
                // usable.
                if (const auto time = records::parseDateTime(it.value().toString()))
                    seen.insert(it.key(), *time);
            }
        } else if (answer.isArray()) {
            ids = answer.toArray();
        }
        for (const QJsonValue &v : std::as_const(ids)) {
            const QString id = idText(v);
            if (!id.isEmpty())
                online.insert(id);
        }
    } catch (...) {
        co_return;
    }
    // Visits the whole directory rather than just the ids in the answer, because going offline
    // shows only as an absent id. With a and b known and [b] online, a is set to false and b to
    // true.
    for (auto it = _session.users.knownUsers.begin(); it != _session.users.knownUsers.end(); ++it) {
        const auto time = seen.constFind(it.key());
        *it = it->copyWith(
            online.contains(it.key()), time == seen.cend() ? std::nullopt : std::optional<QDateTime>(*time));
    }
    // A last-seen time for an unknown id is kept in a placeholder record; the check stops it from
    // replacing a full one.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (!_session.users.knownUsers.contains(it.key()))
            _session.users.knownUsers.insert(it.key(), User::presencePlaceholder(it.key(), it.value()));
    }
    // Moved only now, since the loop over knownUsers still reads the local set.
    _session.users.onlineIds = std::move(online);
    _notify({ChangeSet::presence, ChangeSet::users});
}

// ---- look-ups ----

std::optional<User> ImProvider::userById(const QString &id) const
{
    // The order decides which copy wins. The signed-in record comes first because updateProfile
    // replaces it without touching knownUsers, so a directory copy of the same id could be out of
    // date.
    if (_session.signedInUser && _session.signedInUser->id == id)
        return _session.signedInUser;
    if (const auto it = _session.users.knownUsers.constFind(id); it != _session.users.knownUsers.cend())
        return *it;
    for (const User &u : _kept.extraUsers) {
        if (u.id == id)
            return u;
    }
    return MockData::userById(id);
}

// A remark wins over the nickname, except for oneself: nickname "Li" with remark "Boss" gives
// "Boss", and a remark of blanks gives "Li". An unknown id gives an empty string.
QString ImProvider::displayNameOf(const QString &userId) const
{
    const std::optional<User> user = userById(userId);
    if (!user)
        return QString();
    if (userId != currentUser().id) {
        const QString remark = friendRemark(userId).trimmed();
        if (!remark.isEmpty())
            return remark;
    }
    return user->nickname;
}

QString ImProvider::userInitials(const QString &userId) const
{
    const std::optional<User> user = userById(userId);
    return user ? user->initials() : u"?"_s;
}

// Remarks are filed per account, so two accounts used here each see their own. A missing table or
// entry gives an empty string and creates neither.
QString ImProvider::friendRemark(const QString &userId) const
{
    const auto table = _kept.remarks.constFind(currentUser().id);
    return table == _kept.remarks.cend() ? QString() : table->value(userId);
}

// The member's nickname in the group comes first, then the friend remark, then the profile
// nickname. A group nickname of blanks counts as none, and a chat without a group profile goes
// straight to displayNameOf.
QString ImProvider::chatMemberName(const QString &chatId, const QString &userId) const
{
    if (const auto profile = _session.groups.profiles.constFind(chatId); profile != _session.groups.profiles.cend()) {
        if (const auto member = profile->memberOf(userId)) {
            const QString name = member->nickname.trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    return displayNameOf(userId);
}

QList<User> ImProvider::contacts() const
{
    const auto set = _session.users.friendIds.constFind(currentUser().id);
    if (set == _session.users.friendIds.cend())
        return {};
    // Names are worked out once per contact, since doing it inside the comparison would repeat the
    // look-ups throughout the sort. Ids that userById cannot resolve are left out, so the result
    // can be shorter than the friend set.
    QList<std::pair<QString, User>> named;
    named.reserve(set->size());
    for (const QString &id : *set) {
        if (std::optional<User> user = userById(id))
            named.append({displayNameOf(id), std::move(*user)});
    }
    // The set has no order of its own; ties are broken by id so the list never shuffles.
    std::sort(named.begin(), named.end(), [](const auto &a, const auto &b) {
        // QString compares by code unit, not by locale: "Zoe" sorts before "anna", as Z (90) is
        // below a (97).
        return a.first != b.first ? a.first < b.first : a.second.id < b.second.id;
    });
    QList<User> result;
    result.reserve(named.size());
    for (auto &entry : named)
        result.append(std::move(entry.second));
    return result;
}

QList<User> ImProvider::filteredContacts() const
{
    QList<User> all = contacts();
    if (_session.users.contactQuery.isEmpty())
        return all;
    const QString q = _session.users.contactQuery.toLower();
    QList<User> result;
    for (User &u : all) {
        // Testing the display name besides the nickname lets a friend be found by either: nickname
        // "Li" with remark "Boss" matches both "li" and "bos". Matches keep the order of
        // contacts().
        if (u.nickname.toLower().contains(q) || displayNameOf(u.id).toLower().contains(q)
            || u.username.toLower().contains(q) || u.imNumber.contains(q))
            result.append(std::move(u));
    }
    return result;
}

void ImProvider::setContactSearchQuery(const QString &text)
{
    _session.users.contactQuery = text;
    _notify(ChangeSet::users);
}

// The current user is not their own friend, even if the stored set held that id.
bool ImProvider::isFriend(const QString &userId) const
{
    const QString me = currentUser().id;
    if (userId == me)
        return false;
    const auto set = _session.users.friendIds.constFind(me);
    return set != _session.users.friendIds.cend() && set->contains(userId);
}

bool ImProvider::blockedByMe(const QString &userId) const
{
    const QString me = currentUser().id;
    if (userId == me)
        return false;
    const auto set = _session.users.blockedIds.constFind(me);
    return set != _session.users.blockedIds.cend() && set->contains(userId);
}

// ---- friend operations ----

QCoro::Task<std::optional<QString>> ImProvider::addFriend(QString imNumber)
{
    const SessionGuard guard = _guard();
    try {
        const QJsonObject body{{u"im_number"_s, imNumber.trimmed()}};
        const QJsonValue answer = co_await _api.post(ApiPath("friends"), body);
        _ensureLive(guard);
        const QJsonObject o = objectAnswer(answer);
        User user = _userFromFriend(o);
        user.isOnline = _session.users.onlineIds.contains(user.id);
        // Entered before the full pull, so the new friend shows at once and stays visible if that
        // pull fails.
        _session.users.friendIds[currentUser().id].insert(user.id);
        _session.users.knownUsers.insert(user.id, std::move(user));
        _notify(ChangeSet::users);
        co_await refreshFriends();
        // refreshFriends swallows its errors, an ended session among them, so liveness must be
        // checked again before going on.
        _ensureLive(guard);
        // The server may have opened a conversation with the new friend.
        co_await refreshConversations();
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kCannotConnect, "addFriend");
    }
}

QCoro::Task<UserSearchResult> ImProvider::searchUser(QString imNumber)
{
    const SessionGuard guard = _guard();
    try {
        const QJsonValue answer
            = co_await _api.get(ApiPath("users/search").query("im_number", imNumber.trimmed()));
        _ensureLive(guard);
        const QJsonObject o = objectAnswer(answer);
        // The answer carries the user as read; the directory entry also knows the presence.
        const User user = _userFromFriend(o);
        _session.users.knownUsers.insert(user.id, user.copyWith(_session.users.onlineIds.contains(user.id)));

        const QString me = currentUser().id;
        const bool isSelf = json::isTrue(o, "is_self"_L1);
        // Either sign is enough to treat the result as oneself, and then neither the blocked set
        // nor the friend set may gain the id.
        const bool oneself = isSelf || user.id == me;
        // The reference stays valid because nothing waits or changes blockedIds otherwise before
        // its last use.
        QSet<QString> &blocked = _session.users.blockedIds[me];
        // The answer settles this one user's standing: a flag that is not true also removes the
        // id, so a search corrects a stale local set.
        if (json::isTrue(o, "blocked_by_me"_L1) && !oneself)
            blocked.insert(user.id);
        else
            blocked.remove(user.id);
        if (json::isTrue(o, "is_friend"_L1) && !oneself) {
            _session.users.friendIds[me].insert(user.id);
        } else if (!oneself) {
            // Using find instead of operator[] avoids creating an empty friend set just to remove
            // from it.
            if (const auto set = _session.users.friendIds.find(me); set != _session.users.friendIds.end())
                set->remove(user.id);
        }
        _notify(ChangeSet::users);
        co_return UserSearchResult{std::nullopt, isSelf, user};
    } catch (...) {
        co_return UserSearchResult{failureOf(std::current_exception(), kCannotConnect, "searchUser"), false, std::nullopt};
    }
}

// Asks the server first and drops the friend entry, the remark and the private chats only once it
// agrees. The directory entry stays, so the user can still be named in groups. The id is taken by
// value because the coroutine needs it after the wait, when the caller's string may be gone.
QCoro::Task<std::optional<QString>> ImProvider::deleteFriend(QString userId)
{
    const SessionGuard guard = _guard();
    try {
        co_await _api.del(ApiPath("friends").id(userId));
        _ensureLive(guard);
        const QString me = currentUser().id;
        if (const auto set = _session.users.friendIds.find(me); set != _session.users.friendIds.end())
            set->remove(userId);
        if (const auto table = _kept.remarks.find(me); table != _kept.remarks.end())
            table->remove(userId);
        // An ordinary lambda, run on the spot; clang-tidy 16 takes its parameter for the coroutine's own.
        _session.chats.list.removeIf([&userId](const Chat &chat) { // NOLINT(cppcoreguidelines-avoid-reference-coroutine-parameters)
            // Group chats that include the user stay in the list.
            return chat.type == ChatType::privateChat && chat.memberIds.contains(userId);
        });
        _notify({ChangeSet::users, ChangeSet::chats});
        // Not awaited, as the deletion is done and the list already adjusted; the result returned
        // here does not depend on it.
        fireAndForget(refreshConversations());
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kCannotConnect, "deleteFriend");
    }
}

// Moves the id from the friend set to the blocked set after the server agrees. Unlike
// deleteFriend, it leaves the remark and the conversations alone.
QCoro::Task<std::optional<QString>> ImProvider::blockFriend(QString userId)
{
    const SessionGuard guard = _guard();
    try {
        co_await _api.post(ApiPath("friends").id(userId).add("block"), QJsonObject());
        _ensureLive(guard);
        const QString me = currentUser().id;
        if (const auto set = _session.users.friendIds.find(me); set != _session.users.friendIds.end())
            set->remove(userId);
        _session.users.blockedIds[me].insert(userId);
        _notify(ChangeSet::users);
        co_await refreshFriends();
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kCannotBlock, "blockFriend");
    }
}

QCoro::Task<std::optional<QString>> ImProvider::unblockFriend(QString userId)
{
    const SessionGuard guard = _guard();
    try {
        co_await _api.del(ApiPath("friends").id(userId).add("block"));
        _ensureLive(guard);
        const QString me = currentUser().id;
        if (const auto set = _session.users.blockedIds.find(me); set != _session.users.blockedIds.end())
            set->remove(userId);
        // Shown as a friend at once; the refresh below then settles what the server really says.
        _session.users.friendIds[me].insert(userId);
        _notify(ChangeSet::users);
        // If this refresh fails, the assumed friendship stays until a later successful pull
        // replaces the set.
        co_await refreshFriends();
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kCannotUnblock, "unblockFriend");
    }
}

QCoro::Task<BlockedUsersResult> ImProvider::loadBlockedUsers()
{
    const SessionGuard guard = _guard();
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("friends/blocked"));
        _ensureLive(guard);
        const QJsonArray entries = listAnswer(answer, u"blocked"_s);
        // Everything is read before anything is applied: a bad entry must leave the state alone.
        QList<QJsonObject> objects;
        for (const QJsonValue &entry : entries) {
            // Entries that are not objects are skipped here, whereas pullRefreshFriends rejects
            // the answer for one.
            if (!entry.isObject())
                continue;
            objects.append(entry.toObject());
            // A trial read whose result is dropped, run so that a bad entry fails here. The member
            // _userFromFriend would already store a remark.
            records::userFromFriend(objects.last());
        }
        QList<User> users;
        QSet<QString> ids;
        users.reserve(objects.size());
        for (const QJsonObject &o : std::as_const(objects)) {
            User user = _userFromFriend(o);
            user.isOnline = false;
            // The shared set is cut as well, because pullRefreshFriends and searchUser take the
            // online flag from it.
            _session.users.onlineIds.remove(user.id);
            ids.insert(user.id);
            _session.users.knownUsers.insert(user.id, user);
            users.append(std::move(user));
        }
        // Replaces the whole set, so ids no longer in the server's list drop out.
        _session.users.blockedIds.insert(currentUser().id, std::move(ids));
        _notify({ChangeSet::users, ChangeSet::presence});
        co_return BlockedUsersResult{std::nullopt, std::move(users)};
    } catch (...) {
        co_return BlockedUsersResult{failureOf(std::current_exception(), kCannotConnect, "loadBlockedUsers"), {}};
    }
}

QCoro::Task<std::optional<QString>> ImProvider::setFriendRemark(QString userId, QString remark)
{
    // Tested before isFriend, which is false for oneself too and would give the less fitting
    // message. The checks up to the length limit run without a request.
    if (userId == currentUser().id)
        co_return kRemarkForSelf;
    if (!isFriend(userId))
        co_return kNotAFriend;
    const QString text = remark.trimmed();
    if (text.size() > kMaxRemarkLength)
        co_return kRemarkTooLong;
    const SessionGuard guard = _guard();
    try {
        const QJsonObject body{{u"remark"_s, text}};
        co_await _api.put(ApiPath("friends").id(userId).add("remark"), body);
        _ensureLive(guard);
        // An empty text has to remove the entry here: _userFromFriend ignores empty remarks, so a
        // later friend pull would not clear it.
        QHash<QString, QString> &table = _kept.remarks[currentUser().id];
        if (text.isEmpty())
            table.remove(userId);
        else
            table.insert(userId, text);
        _notify(ChangeSet::users);
        // The titles of private conversations follow the remark.
        fireAndForget(refreshConversations());
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kCannotConnect, "setFriendRemark");
    }
}
