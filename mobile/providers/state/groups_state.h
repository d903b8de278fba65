#pragma once

#include "mobile/models/group_profile.h"

#include <QHash>
#include <QString>

// Group details by conversation id, replaced as a whole by every fetch of the conversation list.
struct GroupsState {
    QHash<QString, GroupProfile> profiles;
};
