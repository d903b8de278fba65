/*
 * Keeps posts with their likes and comments in one shared book and serves them to their author and
 * the author's friends. Post ids are decimal text from a rising counter, so one number per reader,
 * the newest id read, is enough to work out what is unread. The public methods change the book
 * without asking who may see a post; the routes do that first through visiblePost. Friends hear of
 * a new post from addMoment itself, and of likes and comments from tellReaders in the routes.
 */
#include "mobile/models/clock.h"
#include "support/fake_backend.h"

#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMomentPageSize = 50;

// The pointer leads into book.posts, so it must not be used after a post has been added or
// removed.
FakeMoment *findPost(FakeMomentBook &book, const QString &id)
{
    for (FakeMoment &p : book.posts) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

} // namespace

bool FakeBackend::_seesMomentsOf(const QString &viewerId, const QString &authorId) const
{
    return viewerId == authorId || _isFriend(viewerId, authorId);
}

QJsonObject FakeBackend::_momentJson(const FakeMoment &post) const
{
    QJsonArray images;
    for (const QString &i : post.images)
        images.append(i);
    QJsonArray likedBy;
    QJsonArray likeUsers;
    for (const QString &id : post.likedBy) {
        likedBy.append(id);
        // A liker without a profile is left out here but stays in liked_by, so the two arrays can
        // differ in length and must not be paired by index.
        if (const QJsonObject p = profileJson(id); !p.isEmpty())
            likeUsers.append(p);
    }
    QJsonArray comments;
    for (const FakeMomentComment &c : post.comments) {
        QJsonObject o{
            {u"id"_s, c.id},
            {u"user_id"_s, c.userId},
            {u"content"_s, c.content},
            {u"created_at"_s, isoTime(c.createdAt)},
            {u"user"_s, profileJson(c.userId)},
        };
        if (!c.replyToUserId.isEmpty()) {
            o.insert(u"reply_to_user_id"_s, c.replyToUserId);
            o.insert(u"reply_user"_s, profileJson(c.replyToUserId));
        }
        comments.append(o);
    }
    return QJsonObject{
        {u"id"_s, post.id},
        {u"user_id"_s, post.userId},
        {u"content"_s, post.content},
        {u"created_at"_s, isoTime(post.createdAt)},
        {u"location"_s, post.location},
        {u"images"_s, images},
        {u"liked_by"_s, likedBy},
        {u"like_users"_s, likeUsers},
        {u"comments"_s, comments},
        {u"author"_s, profileJson(post.userId)},
    };
}

QString FakeBackend::addMoment(const QString &authorId, const NewMoment &spec)
{
    FakeMoment post;
    post.id = QString::number(_momentBook->nextPostId++);
    post.userId = authorId;
    post.content = spec.content;
    post.images = spec.images;
    post.location = spec.location;
    // Only the shown time can be backdated. Unread counting goes by id, so a post seeded with an
    // old date still counts as the newest.
    post.createdAt = spec.createdAt.isValid() ? spec.createdAt : Clock::now();
    _momentBook->posts.append(post);
    // The author has seen his own post.
    _momentBook->readUpTo[authorId] = std::max(_momentBook->readUpTo[authorId], post.id.toLongLong());
    const QJsonObject frame{{u"type"_s, u"moments"_s}};
    for (const QString &id : userIds()) {
        if (id != authorId && _isFriend(id, authorId))
            pushToUser(id, frame);
    }
    return post.id;
}

// Toggles: a second call by the same user takes the like back. An unknown post is ignored, and
// nobody is notified from here.
void FakeBackend::likeMoment(const QString &postId, const QString &userId)
{
    FakeMoment *post = findPost(*_momentBook, postId);
    if (!post)
        return;
    if (post->likedBy.contains(userId))
        post->likedBy.removeAll(userId);
    else
        post->likedBy.append(userId);
}

// Returns an empty id when the post does not exist. Comment ids come from one counter for the
// whole book, so they do not repeat between posts.
QString FakeBackend::commentMoment(const QString &postId, const QString &userId, const QString &content,
    const QString &replyToUserId)
{
    FakeMoment *post = findPost(*_momentBook, postId);
    if (!post)
        return {};
    FakeMomentComment c;
    c.id = QString::number(_momentBook->nextCommentId++);
    c.userId = userId;
    c.content = content;
    c.replyToUserId = replyToUserId;
    c.createdAt = Clock::now();
    post->comments.append(c);
    return c.id;
}

const FakeMoment *FakeBackend::moment(const QString &postId) const
{
    // The book is held through a pointer, so this const method can still pass it to findPost,
    // which wants it mutable.
    return findPost(*_momentBook, postId);
}

int FakeBackend::momentsUnreadOf(const QString &userId) const
{
    const auto mark = _momentBook->readUpTo.find(userId);
    const qint64 seen = mark == _momentBook->readUpTo.end() ? 0 : mark->second;
    int n = 0;
    // One's own posts are not counted. With the mark at 5, friends' posts 4, 6 and 8 and an own
    // post 7, the result is 2. A user without a mark starts from 0, so every visible post by
    // others is unread.
    for (const FakeMoment &p : _momentBook->posts) {
        if (p.userId != userId && p.id.toLongLong() > seen && _seesMomentsOf(userId, p.userId))
            ++n;
    }
    return n;
}

void FakeBackend::markMomentsReadUpTo(const QString &userId, const QString &postId)
{
    // Sets the mark outright, so it can also move back and make posts unread again. Text that is
    // not a number gives 0.
    _momentBook->readUpTo[userId] = postId.toLongLong();
}

void FakeBackend::_installMomentRoutes()
{
    const QString post = u"POST"_s;
    const QString del = u"DELETE"_s;

    // A post the caller may see; anything else is as absent as a post that never was.
    const auto visiblePost = [this](const QString &id, const QString &userId) -> FakeMoment & {
        // The reference leads into the book's list and is good only until a post is added or
        // removed. Routes capture this lambda by value, because the local one is gone once the
        // routes are installed.
        FakeMoment *p = findPost(*_momentBook, id);
        if (!p || !_seesMomentsOf(userId, p->userId))
            throw FakeFailure{u"动态不存在"_s, 404};
        return *p;
    };
    // Those who see the author's posts hear of the change.
    const auto tellReaders = [this](const QString &authorId, const QString &exceptUserId) {
        // The author is among the readers, so he hears of other people's likes and comments; the
        // user who acted is left out.
        const QJsonObject frame{{u"type"_s, u"moments"_s}};
        for (const QString &id : userIds()) {
            if (id != exceptUserId && _seesMomentsOf(id, authorId))
                pushToUser(id, frame);
        }
    };

    route(u"GET"_s, u"/api/v1/moments"_s, [this](Call &call) {
        const bool mine = call.query(u"mine"_s) == "1"_L1;
        const QString before = call.query(u"before"_s);
        QJsonArray list;
        bool started = before.isEmpty();
        for (auto it = _momentBook->posts.crbegin(); it != _momentBook->posts.crend() && list.size() < kMomentPageSize; ++it) {
            // Skips posts up to and including the one named by before. With posts 1 to 60 all
            // visible, the first page runs from 60 down to 11, and before=11 gives 10 down to 1.
            // An id that is not found leaves the list empty.
            if (!started) {
                started = it->id == before;
                continue;
            }
            if (mine ? it->userId == call.userId : _seesMomentsOf(call.userId, it->userId))
                list.append(_momentJson(*it));
        }
        QJsonObject answer{{u"list"_s, list}};
        // The unread count goes only with the first page of the shared feed.
        if (!mine && before.isEmpty())
            answer.insert(u"unread_count"_s, momentsUnreadOf(call.userId));
        return FakeReply::ok(answer);
    });

    route(post, u"/api/v1/moments"_s, [this](Call &call) {
        const QJsonObject b = call.body();
        NewMoment spec;
        spec.content = b.value("content"_L1).toString();
        for (const QJsonValue &v : b.value("images"_L1).toArray())
            spec.images.append(v.toString());
        spec.location = b.value("location"_L1).toString();
        if (spec.content.trimmed().isEmpty() && spec.images.isEmpty())
            throw FakeFailure{u"内容不能为空"_s};
        const QString id = addMoment(call.userId, spec);
        // addMoment has already told the friends, and the post it just appended is sure to be
        // found.
        return FakeReply::ok(_momentJson(*findPost(*_momentBook, id)));
    });

    route(post, u"/api/v1/moments/read"_s, [this](Call &call) {
        qint64 newest = 0;
        // Takes the newest id over all posts, not only those the caller can see.
        for (const FakeMoment &p : _momentBook->posts)
            newest = std::max(newest, p.id.toLongLong());
        _momentBook->readUpTo[call.userId] = newest;
        return FakeReply::ok(QJsonObject());
    });

    route(post, u"/api/v1/moments/([^/]+)/like"_s, [this, visiblePost, tellReaders](Call &call) {
        FakeMoment &p = visiblePost(call.args.at(0), call.userId);
        likeMoment(p.id, call.userId);
        tellReaders(p.userId, call.userId);
        // p is still the same stored post, so this reports the state after the toggle.
        return FakeReply::ok(QJsonObject{{u"liked"_s, p.likedBy.contains(call.userId)}});
    });

    route(post, u"/api/v1/moments/([^/]+)/comments"_s, [this, visiblePost, tellReaders](Call &call) {
        FakeMoment &p = visiblePost(call.args.at(0), call.userId);
        const QJsonObject b = call.body();
        const QString content = b.value("content"_L1).toString();
        if (content.trimmed().isEmpty())
            throw FakeFailure{u"评论不能为空"_s};
        const QJsonValue reply = b.value("reply_to_user_id"_L1);
        QString replyTo;
        // The id must come as a JSON number; text is refused. Going through qint64 gives plain
        // digits, where printing the double would turn 1234567 into 1.23457e+06.
        if (reply.isDouble())
            replyTo = QString::number(qint64(reply.toDouble()));
        else if (!reply.isUndefined() && !reply.isNull())
            throw FakeFailure{u"参数错误"_s};
        const QString id = commentMoment(p.id, call.userId, content, replyTo);
        tellReaders(p.userId, call.userId);
        return FakeReply::ok(QJsonObject{{u"id"_s, id}});
    });

    route(del, u"/api/v1/moments/([^/]+)/comments/([^/]+)"_s, [visiblePost](Call &call) {
        FakeMoment &p = visiblePost(call.args.at(0), call.userId);
        const auto c = std::find_if(p.comments.begin(), p.comments.end(),
            [&](const FakeMomentComment &x) { return x.id == call.args.at(1); });
        if (c == p.comments.end())
            throw FakeFailure{u"评论不存在"_s, 404};
        // The comment's author and the post's author may take a comment away.
        if (c->userId != call.userId && p.userId != call.userId)
            throw FakeFailure{u"无权删除该评论"_s, 403};
        p.comments.erase(c);
        return FakeReply::ok(QJsonObject());
    });

    route(del, u"/api/v1/moments/([^/]+)"_s, [this, visiblePost](Call &call) {
        FakeMoment &p = visiblePost(call.args.at(0), call.userId);
        if (p.userId != call.userId)
            throw FakeFailure{u"只能删除自己的动态"_s, 403};
        // The id is copied because p lies in the list that removeIf is about to rearrange;
        // comparing with p.id could read another post's id halfway through.
        const QString id = p.id;
        _momentBook->posts.removeIf([&](const FakeMoment &x) { return x.id == id; });
        return FakeReply::ok(QJsonObject());
    });
}
