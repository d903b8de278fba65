/*
 * Turns the provider's own-moments list into display rows and runs the page's actions on it. Each
 * action starts a coroutine in one of the free functions below, which holds the page by QPointer
 * and drops the answer if the page has gone. Otherwise the answer returns through a _finish method
 * or _report(), which update the loading flags and emit the signals. The rows themselves change
 * only in _reread().
 */
#include "mobile/screens/moments/my_moments_model.h"

#include "mobile/core/api/async.h"
#include "mobile/core/api/media_address.h"
#include "mobile/models/clock.h"
#include "mobile/screens/moments/moment_text.h"

#include <QColor>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// The provider is tested before the call and the page after the wait, since either may have been
// destroyed by then.
QCoro::Task<void> runRefresh(QPointer<ImProvider> im, QPointer<MyMomentsModel> page, bool silent)
{
    if (!im)
        co_return;
    const std::optional<QString> error = co_await im->pullRefreshMyMoments();
    if (page)
        page->_finishRefresh(error, silent);
}

QCoro::Task<void> runOlder(QPointer<ImProvider> im, QPointer<MyMomentsModel> page)
{
    if (!im)
        co_return;
    const PageResult result = co_await im->loadOlderMyMoments();
    if (page)
        page->_finishOlder(result.error);
}

// The caller has already made the provider call, so any operation ending in an optional error can
// be passed in, and only the page needs a guard here.
QCoro::Task<void> report(QCoro::Task<std::optional<QString>> operation, QPointer<MyMomentsModel> page)
{
    const std::optional<QString> error = co_await operation;
    if (page)
        page->_report(error);
}

// The post id travels with the request, so the answer names the right post even when several
// comments are under way.
QCoro::Task<void> runSend(QCoro::Task<std::optional<QString>> operation, QPointer<MyMomentsModel> page, QString postId)
{
    const std::optional<QString> error = co_await operation;
    if (page)
        page->_finishSend(postId, error);
}

} // namespace

QHash<int, QByteArray> MyMomentListModel::roleNames() const
{
    return {{PostIdRole, "postId"}, {HasAuthorRole, "hasAuthor"}, {AuthorNameRole, "authorName"},
        {InitialsRole, "initials"}, {AvatarColorRole, "avatarColor"}, {AvatarRole, "avatar"},
        {ContentRole, "content"}, {LocationRole, "location"}, {PicturesRole, "pictures"},
        {ColumnsRole, "columns"}, {TimeTextRole, "timeText"}, {LikedRole, "liked"}, {LikeLineRole, "likeLine"},
        {CommentsRole, "comments"}, {OwnRole, "own"}};
}

QVariant MyMomentListModel::roleData(const MyMomentRow &row, int role) const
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
        return QColor::fromRgba(row.avatarColor);
    case AvatarRole:
        return row.avatar;
    case ContentRole:
        return row.content;
    case LocationRole:
        return row.location;
    case PicturesRole:
        return row.pictures;
    case ColumnsRole:
        return row.columns;
    case TimeTextRole:
        return row.timeText;
    case LikedRole:
        return row.liked;
    case LikeLineRole:
        return row.likeLine;
    case CommentsRole:
        return row.comments;
    case OwnRole:
        return row.own;
    default:
        return {};
    }
}

void MyMomentListModel::show(const QList<MyMomentRow> &rows)
{
    const int before = count();
    setRows(rows);
    if (count() != before)
        emit countChanged();
}

const MyMomentRow *MyMomentListModel::row(const QString &postId) const
{
    return rowAt(indexOfKey(postId));
}

// A post whose author the directory doesn't know still gets a row; hasAuthor is false and the
// author's fields keep their initial values.
MyMomentRow MyMomentListModel::rowFor(const ImProvider &im, const MomentPost &post, const QString &meId, const QDateTime &now)
{
    MyMomentRow r;
    r.postId = post.id;
    const std::optional<User> author = im.userById(post.userId);
    r.hasAuthor = author.has_value();
    if (author) {
        r.authorName = im.displayNameOf(post.userId);
        r.initials = im.userInitials(post.userId);
        r.avatarColor = author->avatarColor;
        r.avatar = author->avatar ? media::mediaUrl(*author->avatar) : QString();
    }
    r.content = post.content;
    r.location = post.location;
    // Each of the first nine pictures yields exactly one entry, so positions match the post. An
    // empty name stays empty, a remote one becomes a media address, an existing local file keeps
    // its path, and the rest become "broken:". The file test touches the disk each time a row is
    // built.
    for (const QString &image : post.images.mid(0, momenttext::kMaxGridPictures)) {
        if (image.isEmpty())
            r.pictures.append(QString());
        else if (media::isRemoteMedia(image))
            r.pictures.append(media::mediaUrl(image));
        else if (QFileInfo(image).isFile())
            r.pictures.append(image);
        else
            r.pictures.append(u"broken:"_s);
    }
    // Uses the full number of images, not the capped one; twelve images show nine entries in three
    // columns.
    r.columns = momenttext::gridColumns(int(post.images.size()));
    r.timeText = momenttext::elapsed(post.createdAt, now);
    r.liked = post.isLikedBy(meId);
    // likeLine() puts the heart in front even of an empty list, so it is called only when someone
    // has liked the post.
    if (!post.likedBy.isEmpty()) {
        QStringList names;
        for (const QString &id : post.likedBy)
            names.append(im.displayNameOf(id));
        r.likeLine = momenttext::likeLine(names);
    }
    r.own = post.userId == meId;
    for (const MomentComment &c : post.comments) {
        const bool reply = momenttext::isReply(c.replyToUserId);
        const QString name = im.displayNameOf(c.userId);
        // The reply target is dereferenced only when isReply() has confirmed that it is set. A
        // comment is deletable by its writer and by the owner of the post.
        r.comments.append(QVariantMap{
            {u"commentId"_s, c.id},
            {u"authorId"_s, c.userId},
            {u"label"_s, momenttext::commentLabel(name, reply, reply ? im.displayNameOf(*c.replyToUserId) : QString())},
            {u"content"_s, c.content},
            {u"deletable"_s, c.userId == meId || post.userId == meId},
        });
    }
    return r;
}

MyMomentsModel::MyMomentsModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::moments, ChangeSet::users, ChangeSet::session}, parent)
{
}

void MyMomentsModel::_reread()
{
    QList<MyMomentRow> rows;
    if (_provider) {
        const QString me = _provider->currentUser().id;
        // Read once for the whole pass, so that all posts are aged against the same moment.
        const QDateTime now = Clock::now();
        for (const MomentPost &p : _provider->myMoments())
            rows.append(MyMomentListModel::rowFor(*_provider, p, me, now));
    }
    _rows.show(rows);
}

void MyMomentsModel::start()
{
    // The first load is silent: it neither raises the refreshing flag nor reports an error.
    if (_provider)
        fireAndForget(runRefresh(_provider, this, true), "own moments first page");
}

void MyMomentsModel::refresh()
{
    if (!_provider)
        return;
    // The flag goes up before the coroutine starts, because one that finishes without waiting
    // would otherwise lower it first and leave it raised.
    _refreshing = true;
    emit refreshingChanged();
    fireAndForget(runRefresh(_provider, this, false), "own moments refresh");
}

void MyMomentsModel::_finishRefresh(std::optional<QString> error, bool silent)
{
    // A silent load leaves the flag alone, so one that ends during a pull doesn't stop the pull's
    // indicator.
    if (!silent) {
        _refreshing = false;
        emit refreshingChanged();
        _report(std::move(error));
    }
}

void MyMomentsModel::listMoved(double contentHeight, double viewHeight, double offset)
{
    // One older page loads at a time. A height of zero means there is no content to measure yet,
    // and the distance below would wrongly look like the end of the list.
    if (!_provider || _olderLoading || contentHeight <= 0)
        return;
    if (_olderRetryAt && Clock::now() < *_olderRetryAt)
        return;
    // What remains below the view: content 2000, view 800 and offset 900 leave 300, which is
    // compared with the threshold.
    if (contentHeight - viewHeight - offset > kOlderThreshold)
        return;
    _olderLoading = true;
    emit olderLoadingChanged();
    fireAndForget(runOlder(_provider, this), "own older moments");
}

void MyMomentsModel::_finishOlder(std::optional<QString> error)
{
    _olderLoading = false;
    emit olderLoadingChanged();
    if (error) {
        // A failure holds back further loads for the delay, or the next scroll step would ask
        // again at once. Success needn't clear the time, as listMoved() let that load through only
        // after it had passed.
        _olderRetryAt = Clock::now().addMSecs(olderRetryDelay.count());
        emit snack(*error);
    }
}

void MyMomentsModel::_report(std::optional<QString> error)
{
    if (error)
        emit snack(*error);
}

void MyMomentsModel::toggleLike(const QString &postId)
{
    if (_provider)
        fireAndForget(report(_provider->toggleMomentLike(postId), this), "own moment like");
}

void MyMomentsModel::sendComment(const QString &postId, const QString &text, const QString &replyToUserId)
{
    const QString trimmed = text.trimmed();
    // A comment of spaces alone is dropped without a message.
    if (!_provider || trimmed.isEmpty())
        return;
    // An empty id means a plain comment, which the provider is told by an unset target rather than
    // an empty string.
    const std::optional<QString> target = replyToUserId.isEmpty() ? std::nullopt : std::optional(replyToUserId);
    fireAndForget(runSend(_provider->addMomentComment(postId, trimmed, target), this, postId), "own moment comment");
}

void MyMomentsModel::_finishSend(QString postId, std::optional<QString> error)
{
    if (error)
        emit snack(*error);
    else
        emit sent(postId);
}

void MyMomentsModel::deleteComment(const QString &postId, const QString &commentId)
{
    if (_provider)
        fireAndForget(report(_provider->deleteMomentComment(postId, commentId), this), "own moment comment deletion");
}

void MyMomentsModel::deletePost(const QString &postId)
{
    if (_provider)
        fireAndForget(report(_provider->deleteMoment(postId), this), "own moment deletion");
}

QString MyMomentsModel::replyName(const QString &userId) const
{
    const QString name = _provider ? _provider->displayNameOf(userId) : QString();
    // Falls back to the same word commentLabel() uses for a nameless target, so the reply prompt
    // and the posted comment agree.
    return name.isEmpty() ? u"对方"_s : name;
}
