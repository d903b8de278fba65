/*
 * Turns moment posts into feed cards keyed by post id. setPosts() is the way in: new posts go
 * through the caller's rowOf, while shown cards are first checked against the post kept in
 * _sources and rebuilt only if needed. changedRoles() then narrows a rebuilt card to the roles
 * that differ, and roleData() serves them. rowFor() is a static builder that resolves names,
 * pictures and permissions from a provider.
 */
#include "desktop/moments/moments_feed_model.h"

#include "mobile/core/api/media_address.h"
#include "mobile/providers/im_provider.h"

#include <QColor>
#include <QFileInfo>
#include <QVariantMap>

using namespace Qt::Literals::StringLiterals;

MomentsFeedModel::MomentsFeedModel(QObject *parent)
    : KeyedRowModel<MomentFeedRow>(parent)
{
}

QHash<int, QByteArray> MomentsFeedModel::roleNames() const
{
    return {
        {PostIdRole, "postId"},
        {HasAuthorRole, "hasAuthor"},
        {AuthorNameRole, "authorName"},
        {InitialsRole, "initials"},
        {AvatarColorRole, "avatarColor"},
        {AvatarRole, "avatar"},
        {ContentRole, "content"},
        {LocationRole, "location"},
        {ImagesRole, "images"},
        {TimeTextRole, "timeText"},
        {LikedRole, "liked"},
        {LikesTextRole, "likesText"},
        {CommentsRole, "comments"},
        {OwnRole, "own"},
    };
}

// Month and day are not padded but the time is: 5 March, 07:09 local gives "3月5日 07:09". The year
// is not shown.
QString MomentsFeedModel::timeText(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return u"%1月%2日 %3"_s.arg(local.date().month()).arg(local.date().day()).arg(local.toString(u"HH:mm"_s));
}

MomentFeedRow MomentsFeedModel::rowFor(const ImProvider &im, const MomentPost &post, const QString &meId)
{
    MomentFeedRow r;
    r.postId = post.id;
    const std::optional<User> author = im.userById(post.userId);
    // An unknown author leaves the name, initials and avatar at their defaults, yet the rest of
    // the card is still filled in.
    r.hasAuthor = author.has_value();
    if (author) {
        r.authorName = im.displayNameOf(post.userId);
        r.initials = im.userInitials(post.userId);
        r.avatarColor = author->avatarColor;
        r.avatar = author->avatar ? media::mediaUrl(*author->avatar) : QString();
    }
    r.content = post.content;
    r.location = post.location;
    // Each picture adds exactly one entry, empty if unusable, so positions match those in the
    // post. Local files are checked while the card is built; one that appears later shows up after
    // a rebuild.
    for (const QString &image : post.images) {
        // A remote address loads; a local file that exists shows; anything else is a grey box.
        if (media::isRemoteMedia(image))
            r.images.append(media::mediaUrl(image));
        else if (!image.isEmpty() && QFileInfo(image).isFile())
            r.images.append(image);
        else
            r.images.append(QString());
    }
    r.timeText = timeText(post.createdAt);
    r.liked = post.isLikedBy(meId);
    // Likers A and B give "❤️ A、B", in the order the post lists them.
    if (!post.likedBy.isEmpty()) {
        QStringList names;
        for (const QString &id : post.likedBy)
            names.append(im.displayNameOf(id));
        r.likesText = u"❤️ "_s + names.join(u"、"_s);
    }
    // Must be set before the comment loop, which reads it to decide what can be deleted.
    r.own = post.userId == meId;
    for (const MomentComment &c : post.comments) {
        MomentCommentLine line;
        line.commentId = c.id;
        line.authorId = c.userId;
        line.authorName = im.displayNameOf(c.userId);
        // A reply id that is present but empty counts as no reply, so replyName stays empty.
        line.isReply = c.replyToUserId && !c.replyToUserId->isEmpty();
        if (line.isReply)
            line.replyName = im.displayNameOf(*c.replyToUserId);
        line.content = c.content;
        // On their own post the user may delete every comment, elsewhere just the ones they wrote.
        line.deletable = r.own || c.userId == meId;
        r.comments.append(line);
    }
    return r;
}

void MomentsFeedModel::setPosts(const QList<MomentPost> &posts,
    const std::function<MomentFeedRow(const MomentPost &)> &rowOf, bool namesChanged)
{
    // A card is rebuilt only when its post differs from the one it was built from (or the names it
    // shows may have changed), so a like costs one card, not the feed.
    applyKeyed(
        posts.size(), [&posts](qsizetype i) -> const QString & { return posts[i].id; },
        [&](qsizetype i, qsizetype) {
            // Remembers the post beside its new card, so that the next call can tell whether it
            // changed.
            _sources.insert(posts[i].id, posts[i]);
            return rowOf(posts[i]);
        },
        [&](MomentFeedRow &shown, qsizetype i, qsizetype) -> QList<int> {
            const MomentPost &post = posts[i];
            const auto source = _sources.constFind(post.id);
            // Equal posts do not prove an equal card when names may have changed, since names come
            // from the directory and not from the post. A missing source also forces a rebuild.
            if (!namesChanged && source != _sources.cend() && *source == post)
                return {};
            MomentFeedRow next = rowOf(post);
            // Stored even if no role turns out to differ; otherwise a change the card does not
            // show would trigger a rebuild on each later call.
            _sources.insert(post.id, post);
            QList<int> roles = changedRoles(shown, next);
            if (!roles.isEmpty())
                shown = std::move(next);
            return roles;
        });
    // Sources of cards that left are dropped now and then, not on every change.
    if (_sources.size() > 2 * qsizetype(rows().size()) + 64) {
        // With 20 cards the limit is 2 * 20 + 64 = 104, so the 105th entry triggers the cleanup.
        // The slack spreads the cost of copying. Rebuilding from `posts` keeps an entry for every
        // card still shown, which the comparison above relies on.
        QHash<QString, MomentPost> kept;
        for (const MomentPost &p : posts)
            kept.insert(p.id, p);
        _sources = std::move(kept);
    }
}

const MomentFeedRow *MomentsFeedModel::row(const QString &postId) const
{
    return rowAt(indexOfKey(postId));
}

QVariant MomentsFeedModel::roleData(const MomentFeedRow &row, int role) const
{
    switch (role) {
    case PostIdRole:
        return row.postId;
    case HasAuthorRole:
        return row.hasAuthor;
    case AuthorNameRole:
        return row.authorName;
    case InitialsRole:
        return row.initials;
    case AvatarColorRole:
        // The row keeps a plain 32-bit ARGB value, cheap to compare, and becomes a colour on
        // reading. The default 0 is fully transparent.
        return QColor::fromRgba(row.avatarColor);
    case AvatarRole:
        return row.avatar;
    case ContentRole:
        return row.content;
    case LocationRole:
        return row.location;
    case ImagesRole:
        return row.images;
    case TimeTextRole:
        return row.timeText;
    case LikedRole:
        return row.liked;
    case LikesTextRole:
        return row.likesText;
    case CommentsRole: {
        // The comments travel as one role, so a change in a single comment makes the view read the
        // whole list again. The map keys are the names a delegate uses.
        QVariantList list;
        for (const MomentCommentLine &c : row.comments) {
            list.append(QVariantMap{
                {u"commentId"_s, c.commentId},
                {u"authorId"_s, c.authorId},
                {u"authorName"_s, c.authorName},
                {u"isReply"_s, c.isReply},
                {u"replyName"_s, c.replyName},
                {u"content"_s, c.content},
                {u"deletable"_s, c.deletable},
            });
        }
        return list;
    }
    case OwnRole:
        return row.own;
    default:
        return {};
    }
}

// The post id is skipped because it is the key. A new field needs a check here as well as a role
// in roleNames() and roleData(); without the check, a change to that field alone would be dropped
// by setPosts().
QList<int> MomentsFeedModel::changedRoles(const MomentFeedRow &a, const MomentFeedRow &b) const
{
    // Field by field: building the variants of every role for every unchanged card would cost more
    // than the cards themselves.
    QList<int> roles;
    const auto check = [&roles](bool differs, int role) {
        if (differs)
            roles.append(role);
    };
    check(a.hasAuthor != b.hasAuthor, HasAuthorRole);
    check(a.authorName != b.authorName, AuthorNameRole);
    check(a.initials != b.initials, InitialsRole);
    check(a.avatarColor != b.avatarColor, AvatarColorRole);
    check(a.avatar != b.avatar, AvatarRole);
    check(a.content != b.content, ContentRole);
    check(a.location != b.location, LocationRole);
    check(a.images != b.images, ImagesRole);
    check(a.timeText != b.timeText, TimeTextRole);
    // When the user likes a post, this flag and the text of likers both change, so two roles are
    // reported and the pictures and comments are left alone.
    check(a.liked != b.liked, LikedRole);
    check(a.likesText != b.likesText, LikesTextRole);
    check(a.comments != b.comments, CommentsRole);
    check(a.own != b.own, OwnRole);
    return roles;
}
