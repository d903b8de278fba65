/*
 * Turns the provider's moments into the rows of the feed model and sends the page's actions back
 * to the provider. Provider changes arrive in _onChanged and end in _rebuild, which refills the
 * feed. An action starts a coroutine with fireAndForget and comes back through _finishOlder,
 * _finishRefresh or _report. These use only the error of a result; the feed is filled nowhere but
 * in _rebuild.
 */
#include "desktop/moments/moments_workspace_model.h"

#include "mobile/core/api/async.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The continuations: each takes what it needs by value and checks the section before it shows anything.

QCoro::Task<void> runOlder(QPointer<ImProvider> im, QPointer<MomentsWorkspaceModel> page)
{
    if (!im)
        co_return;
    const PageResult result = co_await im->loadOlderMoments();
    if (page)
        page->_finishOlder(result.error);
}

QCoro::Task<void> runRefresh(QPointer<ImProvider> im, QPointer<MomentsWorkspaceModel> page)
{
    if (!im)
        co_return;
    const std::optional<QString> error = co_await im->pullRefreshMoments();
    if (page)
        page->_finishRefresh(error);
}

// Takes the task by value, so this coroutine's frame owns it across the wait. It serves the
// actions that have no running flag to clear: likes, comments, replies and deletions.
QCoro::Task<void> report(QCoro::Task<std::optional<QString>> operation, QPointer<MomentsWorkspaceModel> page)
{
    const std::optional<QString> error = co_await operation;
    if (page)
        page->_report(error);
}

} // namespace

MomentsWorkspaceModel::MomentsWorkspaceModel(QObject *parent)
    : QObject(parent)
{
}

void MomentsWorkspaceModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    // Without this, changes of the old provider would still rebuild the feed, from the new
    // provider's data.
    if (_provider)
        _provider->disconnect(this);
    _provider = provider;
    if (_provider)
        connect(_provider, &ImProvider::changedParts, this, &MomentsWorkspaceModel::_onChanged);
    // Also runs for a null provider, which empties the feed. Another provider may give other names
    // for the same ids, hence true.
    _rebuild(true);
    emit providerChanged();
}

void MomentsWorkspaceModel::_onChanged(const ChangeSet &what)
{
    // Tested before moments, so a set that holds both rebuilds once, with the names marked as
    // changed.
    if (what.hasAny({ChangeSet::users, ChangeSet::session}))
        _rebuild(true);
    else if (what.has(ChangeSet::moments))
        _rebuild(false);
}

void MomentsWorkspaceModel::_rebuild(bool namesChanged)
{
    // Read before setPosts, because empty() looks at the feed's current row count. Going from 0 to
    // 3 rows emits emptyChanged, going from 3 to 5 does not.
    const bool wasEmpty = empty();
    if (!_provider) {
        _feed.setPosts({}, {}, true);
    } else {
        const ImProvider &im = *_provider;
        const QString me = im.currentUser().id;
        _feed.setPosts(
            im.moments(), [&im, &me](const MomentPost &p) { return MomentsFeedModel::rowFor(im, p, me); },
            namesChanged);
    }
    if (wasEmpty != empty())
        emit emptyChanged();
}

void MomentsWorkspaceModel::refresh()
{
    if (!_provider)
        return;
    // Raised before the task starts: a task that ended without waiting would otherwise clear the
    // flag first and leave it set for good.
    _refreshing = true;
    emit refreshingChanged();
    fireAndForget(runRefresh(_provider, this), "moments refresh");
}

void MomentsWorkspaceModel::_finishRefresh(std::optional<QString> error)
{
    _refreshing = false;
    emit refreshingChanged();
    _report(std::move(error));
}

// The distance left below the view decides. With heights 2000 and 600, offset 1250 leaves 150,
// within the threshold of 160, and loads; offset 1200 leaves 200 and does not. A content height of
// 0 would give a negative distance and pass, so it is turned away first.
void MomentsWorkspaceModel::listMoved(double contentHeight, double viewHeight, double offset)
{
    if (!_provider || _olderLoading || contentHeight <= 0)
        return;
    // No hold-off after a failure: the next movement near the end tries again.
    if (contentHeight - viewHeight - offset > kOlderThreshold)
        return;
    _olderLoading = true;
    emit olderLoadingChanged();
    fireAndForget(runOlder(_provider, this), "older moments");
}

void MomentsWorkspaceModel::_finishOlder(std::optional<QString> error)
{
    _olderLoading = false;
    emit olderLoadingChanged();
    _report(std::move(error));
}

void MomentsWorkspaceModel::_report(std::optional<QString> error)
{
    if (error)
        emit toast(*error);
}

void MomentsWorkspaceModel::toggleLike(const QString &postId)
{
    if (_provider)
        fireAndForget(report(_provider->toggleMomentLike(postId), this), "moment like");
}

void MomentsWorkspaceModel::comment(const QString &postId, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (_provider && !trimmed.isEmpty())
        fireAndForget(report(_provider->addMomentComment(postId, trimmed), this), "moment comment");
}

void MomentsWorkspaceModel::reply(const QString &postId, const QString &commentAuthorId, const QString &text)
{
    // Differs from comment only in the third argument, which names the author being answered, not
    // the comment.
    const QString trimmed = text.trimmed();
    if (_provider && !trimmed.isEmpty())
        fireAndForget(report(_provider->addMomentComment(postId, trimmed, commentAuthorId), this), "moment reply");
}

void MomentsWorkspaceModel::deleteComment(const QString &postId, const QString &commentId)
{
    if (_provider)
        fireAndForget(report(_provider->deleteMomentComment(postId, commentId), this), "moment comment deletion");
}

void MomentsWorkspaceModel::deletePost(const QString &postId)
{
    if (_provider)
        fireAndForget(report(_provider->deleteMoment(postId), this), "moment deletion");
}

QString MomentsWorkspaceModel::replyTitle(const QString &commentAuthorId) const
{
    return u"回复 "_s + (_provider ? _provider->displayNameOf(commentAuthorId) : QString());
}
