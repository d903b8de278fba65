#pragma once

#include "desktop/moments/moments_feed_model.h"
#include "mobile/providers/change_set.h"
#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

// The moments section: the feed as cards, paging near the end, pull to refresh, likes, comments,
// replies and deletions. Every continuation checks that the section is still shown (this object is
// alive) before it shows anything; every failure text goes out through `toast`.
class MomentsWorkspaceModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QAbstractItemModel *feed READ feed CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)
    Q_PROPERTY(bool olderLoading READ olderLoading NOTIFY olderLoadingChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    // How close to the end of the list (in pixels) a movement fetches older posts.
    static constexpr double kOlderThreshold = 160;

    explicit MomentsWorkspaceModel(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    MomentsFeedModel *feed() { return &_feed; }
    bool empty() const { return _feed.rowCount() == 0; }
    bool olderLoading() const { return _olderLoading; }
    bool refreshing() const { return _refreshing; }

    // Pull to refresh.
    Q_INVOKABLE void refresh();
    // On every movement of the list: fetches older posts when the end is near and none is running.
    Q_INVOKABLE void listMoved(double contentHeight, double viewHeight, double offset);
    Q_INVOKABLE void toggleLike(const QString &postId);
    // An answer that is empty after trimming sends nothing.
    Q_INVOKABLE void comment(const QString &postId, const QString &text);
    Q_INVOKABLE void reply(const QString &postId, const QString &commentAuthorId, const QString &text);
    Q_INVOKABLE void deleteComment(const QString &postId, const QString &commentId);
    // After the page's confirmation.
    Q_INVOKABLE void deletePost(const QString &postId);
    // The title of the reply dialog: "回复 " and the comment author's name.
    Q_INVOKABLE QString replyTitle(const QString &commentAuthorId) const;

    // For the continuations.
    void _finishOlder(std::optional<QString> error);
    void _finishRefresh(std::optional<QString> error);
    void _report(std::optional<QString> error);

signals:
    void providerChanged();
    void emptyChanged();
    void olderLoadingChanged();
    void refreshingChanged();
    void toast(const QString &text);

private:
    void _onChanged(const ChangeSet &what);
    void _rebuild(bool namesChanged);

    QPointer<ImProvider> _provider;
    MomentsFeedModel _feed;
    bool _olderLoading = false;
    bool _refreshing = false;
};
