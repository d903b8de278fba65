#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>

struct FakeMomentComment {
    QString id; // decimal text, ascending
    QString userId;
    QString content;
    QString replyToUserId; // empty: no reply
    QDateTime createdAt;
};

struct FakeMoment {
    QString id; // decimal text, ascending with creation, so a larger id is a newer post
    QString userId;
    QString content;
    QStringList images;
    QString location;
    QDateTime createdAt;
    QStringList likedBy; // in liking order
    QList<FakeMomentComment> comments; // in posting order
};

// What a test or the demo seed gives to post a moment (designated initializers welcome).
struct NewMoment {
    QString content{};
    QStringList images{};
    QString location{};
    QDateTime createdAt{}; // now when invalid
};

// The moments the fake server keeps: every post, and per reader the newest post id read.
struct FakeMomentBook {
    QList<FakeMoment> posts; // oldest first
    std::map<QString, qint64> readUpTo; // user id -> id of the newest post the user has seen
    qint64 nextPostId = 1;
    qint64 nextCommentId = 1;
};
