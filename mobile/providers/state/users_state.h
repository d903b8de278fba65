#pragma once

#include "mobile/models/user.h"

#include <QHash>
#include <QSet>
#include <QString>

// The people the signed-in user sees: the directory, friends, blocks and who is online.
struct UsersState {
    // The user directory: friends, found users, group members, peers and placeholders.
    QHash<QString, User> knownUsers;
    // Friend and block sets keyed by the signed-in user's id.
    QHash<QString, QSet<QString>> friendIds;
    QHash<QString, QSet<QString>> blockedIds;
    QSet<QString> onlineIds;
    // The contact list filter.
    QString contactQuery;
};
