/*
 * Loads pages of posts, keeps them in two lists of the session (the feed and the user's own
 * posts), and sends posts, comments, likes and deletions to the server. Answers with posts pass
 * through _momentPage, which also adds the people they name to the shared directory. Publishing,
 * commenting and liking reload the first page afterwards, while deletions edit both lists in
 * place. Session state is written after a fetch only once the guard taken before it shows the same
 * session still running. Both lists page backwards from the id of their last post, and an at-end
 * flag stops further requests.
 */
#include "mobile/core/api/api_path.h"
#include "mobile/models/json_reader.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"
#include "mobile/providers/provider_answers.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using provider_detail::objectAnswer;

namespace {

QSet<QString> idsOf(const QList<MomentPost> &posts)
{
    QSet<QString> ids;
    ids.reserve(posts.size());
    for (const MomentPost &p : posts)
        ids.insert(p.id);
    return ids;
}

// The posts of `page` whose id is not among `known`, in page order; a page repeating one of its own
// posts keeps the first.
QList<MomentPost> newPosts(const QList<MomentPost> &page, QSet<QString> known)
{
    // With 9, 8 and 7 known, a page of 7, 6, 6, 5 gives 6, 5.
    QList<MomentPost> fresh;
    for (const MomentPost &p : page) {
        if (known.contains(p.id))
            continue;
        known.insert(p.id);
        fresh.append(p);
    }
    return fresh;
}

// Removes every comment with this id; true when the post held one.
bool dropComment(QList<MomentPost> &posts, const QString &postId, const QString &commentId)
{
    for (MomentPost &post : posts) {
        if (post.id != postId)
            continue;
        // The comments are filtered in a copy, and copyWith builds the post anew around it; the
        // other posts are left alone.
        QList<MomentComment> kept = post.comments;
        kept.removeIf([&](const MomentComment &c) { return c.id == commentId; });
        post = post.copyWith(kept);
        // Finding the post is enough for true, even if none of its comments had this id.
        return true;
    }
    return false;
}

} // namespace

// ---- reading ----

QList<MomentPost> ImProvider::_momentPage(const QJsonValue &answer, bool *addedPeople)
{
    const QJsonObject o = objectAnswer(answer);
    QList<MomentPost> posts;
    // The people a page names join the directory only once the whole page has been read.
    QHash<QString, User> people;
    // A missing list, or one that is no array, gives an empty page and no error. When paging
    // backwards, that reads as the end.
    if (const QJsonValue list = o.value("list"_L1); list.isArray()) {
        for (const QJsonValue &entry : list.toArray()) {
            if (!entry.isObject())
                continue;
            posts.append(momentFromJson(entry.toObject(), [&](const QJsonObject &person) {
                User user = _userFromProfile(person);
                // Somebody named several times on the page is taken as first described; a profile
                // without an id cannot be a key and is dropped.
                if (!user.id.isEmpty() && !people.contains(user.id))
                    people.insert(user.id, std::move(user));
            }));
        }
    }
    bool added = false;
    for (auto it = people.begin(); it != people.end(); ++it) {
        // An entry already in the directory wins over the page's version, so a page adds people
        // but never updates them.
        if (!_session.users.knownUsers.contains(it.key())) {
            _session.users.knownUsers.insert(it.key(), std::move(it.value()));
            added = true;
        }
    }
    if (addedPeople)
        *addedPeople = added;
    return posts;
}

// ---- the feed ----

QCoro::Task<void> ImProvider::refreshMoments()
{
    // The error text is dropped on purpose of the signature: callers here have already had their
    // write accepted, and a failed reload must not make that write look failed.
    co_await pullRefreshMoments();
}

QCoro::Task<std::optional<QString>> ImProvider::pullRefreshMoments()
{
    const SessionGuard guard = _guard();
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("moments"));
        // Leaves through the catch below if the session ended during the wait, so one person's
        // posts cannot land in the next person's feed.
        _ensureLive(guard);
        if (!answer.isObject())
            co_return kMomentsRefreshFailed;
        // Below zero is none; beyond the range is the top of it rather than a wrapped small number.
        // Read before the page, whose people join the directory: a count of the wrong kind fails the
        // refresh, and a failed refresh changes nothing.
        const int unread = int(std::clamp<qint64>(
            json::integer(answer.toObject(), "unread_count"_L1, 0), 0, std::numeric_limits<int>::max()));
        bool addedPeople = false;
        QList<MomentPost> page = _momentPage(answer, &addedPeople);
        // The first page replaces the whole feed, including older pages loaded before. The at-end
        // flag therefore has to be cleared with it, or loadOlderMoments would refuse to fetch
        // those pages again.
        _session.moments.feed = std::move(page);
        _session.moments.momentsAtEnd = false;
        // What is on screen has been seen, whatever the server counted before it knew.
        _session.moments.momentsUnread = _session.moments.viewingMoments ? 0 : unread;
        _notify(addedPeople ? ChangeSet({ChangeSet::moments, ChangeSet::users}) : ChangeSet(ChangeSet::moments));
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kMomentsRefreshFailed, "pullRefreshMoments");
    }
}

QCoro::Task<void> ImProvider::markMomentsRead()
{
    // The badge clears at once; the server learns it afterwards.
    _session.moments.momentsUnread = 0;
    _notify(ChangeSet::moments);
    try {
        // Nothing of the session is touched after this wait, so no guard is taken. If the post
        // fails, the local count stays at zero until a later refresh reads the server's count.
        co_await _api.post(ApiPath("moments/read"), QJsonObject());
    } catch (...) {
        noteFailure(std::current_exception(), "markMomentsRead");
    }
}

QCoro::Task<PageResult> ImProvider::loadOlderMoments()
{
    if (_session.moments.momentsAtEnd)
        co_return PageResult{};
    // With no last post there is no id to page from, so the feed counts as finished until the next
    // refresh clears the flag.
    if (_session.moments.feed.isEmpty()) {
        _session.moments.momentsAtEnd = true;
        _notify(ChangeSet::moments);
        co_return PageResult{};
    }
    const SessionGuard guard = _guard();
    try {
        const QString before = _session.moments.feed.constLast().id;
        const QJsonValue answer = co_await _api.get(ApiPath("moments").query("before", before));
        _ensureLive(guard);
        if (!answer.isObject())
            co_return PageResult{.added = 0, .error = kOlderMomentsFailed};
        const QList<MomentPost> page = _momentPage(answer);
        // Measured on the page as received, before known posts are taken out: a full page of which
        // some posts are known does not mean the end.
        if (page.size() < kMomentPageSize)
            _session.moments.momentsAtEnd = true;
        // The feed is read again here, not remembered from before the wait, because a refresh may
        // have replaced it in the meantime.
        const QList<MomentPost> fresh = newPosts(page, idsOf(_session.moments.feed));
        // A page may be full and still bring nothing new. The last id would then stay the same and
        // the next call would send the same request, so paging stops here.
        if (fresh.isEmpty()) {
            _session.moments.momentsAtEnd = true;
            _notify({ChangeSet::moments, ChangeSet::users});
            co_return PageResult{};
        }
        _session.moments.feed.append(fresh);
        _notify({ChangeSet::moments, ChangeSet::users});
        co_return PageResult{.added = int(fresh.size()), .error = std::nullopt};
    } catch (...) {
        co_return PageResult{
            .added = 0, .error = failureOf(std::current_exception(), kOlderMomentsFailed, "loadOlderMoments")};
    }
}

// ---- the user's own posts ----

QCoro::Task<MomentPageResult> ImProvider::_fetchMomentPage(QString before)
{
    // Failures come back inside the result instead of being thrown, so callers test the error
    // field before they use the list.
    const SessionGuard guard = _guard();
    try {
        ApiPath path("moments");
        // Without an id the request asks for the newest page, which is how pullRefreshMyMoments
        // calls it.
        if (!before.isEmpty())
            path.query("before", before);
        path.query("mine", u"1"_s);
        const QJsonValue answer = co_await _api.get(path);
        _ensureLive(guard);
        if (!answer.isObject())
            co_return MomentPageResult{.error = kMomentsRefreshFailed, .list = {}};
        co_return MomentPageResult{.error = std::nullopt, .list = _momentPage(answer)};
    } catch (...) {
        co_return MomentPageResult{
            .error = failureOf(std::current_exception(), kMomentsRefreshFailed, "_fetchMomentPage"), .list = {}};
    }
}

QCoro::Task<std::optional<QString>> ImProvider::pullRefreshMyMoments()
{
    const SessionGuard guard = _guard();
    const MomentPageResult page = co_await _fetchMomentPage();
    if (page.error)
        co_return page.error;
    // The fetch checks a guard of its own; this method writes to the session itself and so checks
    // again before doing so.
    if (!guard.live())
        co_return kMomentsRefreshFailed;
    const QString me = currentUser().id;
    QList<MomentPost> mine;
    for (const MomentPost &p : page.list) {
        // The request asks for the user's own posts, but the author is still compared here, so a
        // post by somebody else never enters this list.
        if (p.userId == me)
            mine.append(p);
    }
    _session.moments.ownMoments = std::move(mine);
    // The page size is the server's, so posts dropped above still count towards it.
    _session.moments.myMomentsAtEnd = page.list.size() < kMomentPageSize;
    // Set even when the list is empty: from now on _refreshMyMomentsIfLoaded reloads it after a
    // write.
    _session.moments.myMomentsLoaded = true;
    _notify({ChangeSet::moments, ChangeSet::users});
    co_return std::nullopt;
}

QCoro::Task<PageResult> ImProvider::loadOlderMyMoments()
{
    if (_session.moments.myMomentsAtEnd)
        co_return PageResult{};
    if (_session.moments.ownMoments.isEmpty()) {
        _session.moments.myMomentsAtEnd = true;
        _notify(ChangeSet::moments);
        co_return PageResult{};
    }
    const SessionGuard guard = _guard();
    // The id is handed over by value, so the request keeps its starting point even if ownMoments
    // is replaced during the wait.
    const MomentPageResult page = co_await _fetchMomentPage(_session.moments.ownMoments.constLast().id);
    if (page.error)
        co_return PageResult{.added = 0, .error = page.error};
    if (!guard.live())
        co_return PageResult{.added = 0, .error = kMomentsRefreshFailed};
    // Counted before the filter below. If a page were 20 posts, one with 3 by others would add at
    // most 17 and still not mark the end.
    if (page.list.size() < kMomentPageSize)
        _session.moments.myMomentsAtEnd = true;
    const QString me = currentUser().id;
    QList<MomentPost> mine;
    for (const MomentPost &p : page.list) {
        if (p.userId == me)
            mine.append(p);
    }
    const QList<MomentPost> fresh = newPosts(mine, idsOf(_session.moments.ownMoments));
    // Also reached when the page held only other people's posts. The last own id has not moved, so
    // another call would ask for the same page again.
    if (fresh.isEmpty()) {
        _session.moments.myMomentsAtEnd = true;
        _notify(ChangeSet::moments);
        co_return PageResult{};
    }
    _session.moments.ownMoments.append(fresh);
    _notify(ChangeSet::moments);
    co_return PageResult{.added = int(fresh.size()), .error = std::nullopt};
}

QCoro::Task<void> ImProvider::_refreshMyMomentsIfLoaded()
{
    // Until the own posts have been loaded once there is no list to bring up to date, and the
    // write costs no second request. An error of the reload is dropped.
    if (_session.moments.myMomentsLoaded)
        co_await pullRefreshMyMoments();
}

// ---- writing ----

QCoro::Task<std::optional<QString>> ImProvider::publishMoment(QString text, QList<QByteArray> pictures,
    QList<QString> fileNames)
{
    const SessionGuard guard = _guard();
    try {
        QJsonArray images;
        // Pictures go up one after another, which keeps the addresses in the order of the
        // pictures.
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            QString name;
            // Names are matched by position and may be fewer than the pictures: three pictures
            // with the names "a.jpg" and " " upload as "a.jpg" and twice with an empty name.
            if (i < fileNames.size() && !fileNames.at(i).trimmed().isEmpty())
                name = fileNames.at(i);
            const QString path = ApiPath("upload/image");
            const QByteArray bytes = pictures.at(i);
            const QJsonObject stored = co_await _api.upload(path, QString(), bytes, name);
            _ensureLive(guard);
            // Nothing is posted without every picture's address; the ones stored so far stay stored.
            const QJsonValue url = stored.value("url"_L1);
            // An address of the wrong JSON kind counts as missing, and the remaining pictures are
            // not uploaded.
            if (!url.isString() || url.toString().isEmpty())
                co_return kMomentImageUploadFailed;
            images.append(url.toString());
        }
        const QJsonObject body{{u"content"_s, text}, {u"images"_s, images}, {u"location"_s, QString()}};
        co_await _api.post(ApiPath("moments"), body);
        _ensureLive(guard);
        co_await refreshMoments();
        // refreshMoments keeps its failures to itself, the end of the session included, so the
        // guard must be asked again before the second reload.
        _ensureLive(guard);
        co_await _refreshMyMomentsIfLoaded();
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kMomentsNetworkFailed, "publishMoment");
    }
}

// The strings are taken by value because the coroutine still needs them after a wait, when the
// caller's own may be gone.
QCoro::Task<std::optional<QString>> ImProvider::addMomentComment(QString postId, QString text,
    std::optional<QString> replyToUserId)
{
    const SessionGuard guard = _guard();
    try {
        QJsonObject body{{u"content"_s, text}};
        if (replyToUserId) {
            bool ok = false;
            // The id travels as a number: "42" is sent as 42, text that is no decimal number as
            // null. Without a reply target the key is left out altogether.
            const qint64 target = replyToUserId->toLongLong(&ok, 10);
            body.insert(u"reply_to_user_id"_s, ok ? QJsonValue(target) : QJsonValue(QJsonValue::Null));
        }
        co_await _api.post(ApiPath("moments").id(postId).add("comments"), body);
        _ensureLive(guard);
        co_await refreshMoments();
        _ensureLive(guard);
        co_await _refreshMyMomentsIfLoaded();
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kMomentsNetworkFailed, "addMomentComment");
    }
}

QCoro::Task<std::optional<QString>> ImProvider::deleteMomentComment(QString postId, QString commentId)
{
    const SessionGuard guard = _guard();
    try {
        co_await _api.del(ApiPath("moments").id(postId).add("comments").id(commentId));
        _ensureLive(guard);
        // Both lists are edited before the results are combined. Putting the two calls into one ||
        // expression would skip the own posts whenever the feed held the post.
        const bool inFeed = dropComment(_session.moments.feed, postId, commentId);
        const bool inOwn = dropComment(_session.moments.ownMoments, postId, commentId);
        if (inFeed || inOwn)
            _notify(ChangeSet::moments);
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kMomentsNetworkFailed, "deleteMomentComment");
    }
}

QCoro::Task<std::optional<QString>> ImProvider::toggleMomentLike(QString postId)
{
    const SessionGuard guard = _guard();
    try {
        // The server flips the like; the state shown is the one it answers with on the next page.
        co_await _api.post(ApiPath("moments").id(postId).add("like"), QJsonObject());
        _ensureLive(guard);
        co_await refreshMoments();
        _ensureLive(guard);
        co_await _refreshMyMomentsIfLoaded();
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kMomentsNetworkFailed, "toggleMomentLike");
    }
}

QCoro::Task<std::optional<QString>> ImProvider::deleteMoment(QString postId)
{
    const SessionGuard guard = _guard();
    try {
        co_await _api.del(ApiPath("moments").id(postId));
        _ensureLive(guard);
        const auto samePost = [&](const MomentPost &p) { return p.id == postId; }; // NOLINT(cppcoreguidelines-avoid-reference-coroutine-parameters): an ordinary lambda used before the next wait
        // Removing the post locally keeps the older pages already loaded, which a reload would
        // discard. If it was the last one, paging continues from the post before it.
        _session.moments.feed.removeIf(samePost);
        _session.moments.ownMoments.removeIf(samePost);
        _notify(ChangeSet::moments);
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kMomentsNetworkFailed, "deleteMoment");
    }
}

// ---- the live frame ----

QCoro::Task<void> ImProvider::_onMomentsEvent()
{
    const SessionGuard guard = _guard();
    co_await refreshMoments();
    // The refresh has already set the local count to zero for a viewer; this tells the server too.
    // The viewing flag is read after the wait, so its value at that moment decides.
    if (guard.live() && _session.moments.viewingMoments)
        co_await markMomentsRead();
}
