#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct MomentComment {
    QString id;
    QString userId;
    QString content;
    std::optional<QString> replyToUserId; // the user this comment answers

    bool operator==(const MomentComment &) const = default;
};

// One post of the moments feed.
struct MomentPost {
    QString id;
    QString userId;
    QString content;
    QDateTime createdAt; // local time
    QString location;
    QStringList images; // picture addresses
    QStringList likedBy; // user ids
    QList<MomentComment> comments; // server order

    bool isLikedBy(const QString &userId) const { return likedBy.contains(userId); }
    MomentPost copyWith(const QList<MomentComment> &newComments) const;

    bool operator==(const MomentPost &) const = default;
};

// Throws JsonKindError on a value of the wrong kind.
MomentComment momentCommentFromJson(const QJsonObject &o);

// `rememberUser` receives, in this order, the "author" object, each object of "like_users", and for
// each comment its "user" and then its "reply_user" object, so that the caller can add the people of
// a post to its directory without replacing anyone it knows.
MomentPost momentFromJson(
    const QJsonObject &o, const std::function<void(const QJsonObject &user)> &rememberUser = {});
