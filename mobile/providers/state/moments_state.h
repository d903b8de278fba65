#pragma once

#include "mobile/models/moment_post.h"

#include <QList>

// The moments feed and the user's own posts.
struct MomentsState {
    QList<MomentPost> feed;
    QList<MomentPost> ownMoments;
    bool momentsAtEnd = false;
    bool myMomentsAtEnd = false;
    bool myMomentsLoaded = false;
    // The rail badge.
    int momentsUnread = 0;
    // The moments section is on screen.
    bool viewingMoments = false;
};
