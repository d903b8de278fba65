#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/models/moment_post.h"
#include "mobile/providers/change_set.h"
#include "mobile/providers/im_provider.h"
#include "mobile/screens/provider_bound_model.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <chrono>
#include <optional>

// What one card of the own moments page shows.
struct MyMomentRow {
    QString postId;
    bool hasAuthor = false;
    QString authorName;
    QString initials;
    quint32 avatarColor = 0;
    QString avatar;
    QString content;
    QString location;
    // At most nine entries: a loadable address, a local file path, "" for an empty entry and
    // "broken:" for one that can be neither.
    QStringList pictures;
    int columns = 1;
    QString timeText;
    bool liked = false;
    QString likeLine; // empty without likes
    // [{ commentId, authorId, authorName, label, content, deletable }]
    QVariantList comments;
    bool own = false;
    bool operator==(const MyMomentRow &) const = default;
};

class MyMomentListModel : public KeyedRowModel<MyMomentRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by MyMomentsModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        PostIdRole = Qt::UserRole + 1,
        HasAuthorRole,
        AuthorNameRole,
        InitialsRole,
        AvatarColorRole,
        AvatarRole,
        ContentRole,
        LocationRole,
        PicturesRole,
        ColumnsRole,
        TimeTextRole,
        LikedRole,
        LikeLineRole,
        CommentsRole,
        OwnRole,
    };

    using KeyedRowModel::KeyedRowModel;
    int count() const { return keyedRowCount(); }
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<MyMomentRow> &rows);
    const MyMomentRow *row(const QString &postId) const;

    // The card of one post for the signed-in user `meId` at `now`.
    static MyMomentRow rowFor(const ImProvider &im, const MomentPost &post, const QString &meId, const QDateTime &now);

signals:
    void countChanged();

protected:
    const QString &keyOf(const MyMomentRow &row) const override { return row.postId; }
    QVariant roleData(const MyMomentRow &row, int role) const override;
};

// "我的朋友圈": the signed-in user's own posts with refresh, older pages near the end (held off for a
// while after a failure), likes, comments, replies and deletions. Every failure goes to `snack`,
// except the silent first refresh.
class MyMomentsModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MyMomentListModel *posts READ posts CONSTANT)
    Q_PROPERTY(bool olderLoading READ olderLoading NOTIFY olderLoadingChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    static constexpr double kOlderThreshold = 160;
    // How long a failed fetch of older posts holds off the next one.
    static inline std::chrono::milliseconds olderRetryDelay{2000};

    explicit MyMomentsModel(QObject *parent = nullptr);

    MyMomentListModel *posts() { return &_rows; }
    bool olderLoading() const { return _olderLoading; }
    bool refreshing() const { return _refreshing; }
    std::optional<QDateTime> olderRetryAt() const { return _olderRetryAt; }

    // After the first frame: waits for the first page and shows nothing of its outcome.
    Q_INVOKABLE void start();
    // Pull to refresh.
    Q_INVOKABLE void refresh();
    // On every movement of the list.
    Q_INVOKABLE void listMoved(double contentHeight, double viewHeight, double offset);
    Q_INVOKABLE void toggleLike(const QString &postId);
    // Resolves with `sent(postId)` on success; blanks send nothing. An empty `replyToUserId` is a
    // plain comment.
    Q_INVOKABLE void sendComment(const QString &postId, const QString &text, const QString &replyToUserId);
    Q_INVOKABLE void deleteComment(const QString &postId, const QString &commentId);
    Q_INVOKABLE void deletePost(const QString &postId);
    // The name in a reply's hint: the display name, or "对方" when it has none.
    Q_INVOKABLE QString replyName(const QString &userId) const;

    // For the continuations.
    void _finishOlder(std::optional<QString> error);
    void _finishRefresh(std::optional<QString> error, bool silent);
    void _finishSend(QString postId, std::optional<QString> error);
    void _report(std::optional<QString> error);

signals:
    void olderLoadingChanged();
    void refreshingChanged();
    void snack(const QString &text);
    void sent(const QString &postId);

private:
    void _reread() override;

    MyMomentListModel _rows;
    bool _olderLoading = false;
    bool _refreshing = false;
    std::optional<QDateTime> _olderRetryAt;
};
