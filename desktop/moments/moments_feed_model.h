#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/models/moment_post.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class ImProvider;

// One comment line under a post, its names already resolved.
struct MomentCommentLine {
    QString commentId;
    QString authorId;
    QString authorName;
    bool isReply = false;
    QString replyName;
    QString content;
    // A long press deletes it: the post or the comment is the signed-in user's.
    bool deletable = false;
    bool operator==(const MomentCommentLine &) const = default;
};

// What one card of the moments feed shows.
struct MomentFeedRow {
    QString postId;
    // The directory knows the author; a card without one draws nothing.
    bool hasAuthor = false;
    QString authorName;
    QString initials;
    quint32 avatarColor = 0;
    QString avatar; // a loadable address, or empty
    QString content;
    QString location;
    QStringList images; // loadable addresses or local paths, as the picture rule gives them
    QString timeText;
    bool liked = false;
    QString likesText; // empty without likes
    QList<MomentCommentLine> comments;
    bool own = false;
    bool operator==(const MomentFeedRow &) const = default;
};

// The feed as cards, keyed by post id: a like or a comment changes one row, a refreshed first page
// changes only the rows that differ and removes the ones it no longer holds.
class MomentsFeedModel : public KeyedRowModel<MomentFeedRow> {
    Q_OBJECT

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
        ImagesRole,
        TimeTextRole,
        LikedRole,
        LikesTextRole,
        CommentsRole,
        OwnRole,
    };
    Q_ENUM(Role)

    explicit MomentsFeedModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    // Brings the cards to `posts`, each new or changed card built by `rowOf`; with `namesChanged`
    // every card is rebuilt, since the directory or the signed-in user changed.
    void setPosts(const QList<MomentPost> &posts, const std::function<MomentFeedRow(const MomentPost &)> &rowOf,
        bool namesChanged);
    const MomentFeedRow *row(const QString &postId) const;

    // "M月d日 HH:mm" of a local time.
    static QString timeText(const QDateTime &time);
    // The card of one post for the signed-in user `meId`, names from the provider's directory.
    static MomentFeedRow rowFor(const ImProvider &im, const MomentPost &post, const QString &meId);

protected:
    const QString &keyOf(const MomentFeedRow &row) const override { return row.postId; }
    QVariant roleData(const MomentFeedRow &row, int role) const override;
    QList<int> changedRoles(const MomentFeedRow &shown, const MomentFeedRow &next) const override;

private:
    // The post each shown card was built from.
    QHash<QString, MomentPost> _sources;
};
