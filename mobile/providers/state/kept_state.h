#pragma once

#include "mobile/models/theme_mode.h"
#include "mobile/models/user.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The user's settings and the call switches the server sends.
struct SettingsState {
    ThemeMode themeMode = ThemeMode::light;
    bool notificationsOn = true;
    bool readReceiptsOn = true;
    bool groupVoiceCallsOn = true;
    bool groupVideoCallsOn = true;
    bool privateVoiceCallsOn = true;
    bool privateVideoCallsOn = true;
};

// What the provider keeps across a sign-out (see SessionState for what it drops).
struct KeptState {
    // The sign-in page's notice after a forced sign-out or a failed start-up.
    std::optional<QString> sessionNotice;
    SettingsState settings;
    // Remarks per signed-in user id, then friend id: each person finds theirs at the next sign-in.
    QHash<QString, QHash<QString, QString>> remarks;
    // Pin, delete and clear writes still on their way; the sync waits while any runs.
    int pendingWrites = 0;
    // Successful WebSocket connections so far; open views re-fetch when it changes.
    int socketConnects = 0;
    std::optional<QString> viewingChatId;
    // Messages that have raised a notice, oldest first.
    QList<QString> noticedMessageIds;
    // Read by user look-ups; nothing fills it.
    QList<User> extraUsers;
};
