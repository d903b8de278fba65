#pragma once

#include "mobile/models/user.h"
#include "mobile/providers/state/calls_state.h"
#include "mobile/providers/state/chats_state.h"
#include "mobile/providers/state/groups_state.h"
#include "mobile/providers/state/messages_state.h"
#include "mobile/providers/state/moments_state.h"
#include "mobile/providers/state/realtime_state.h"
#include "mobile/providers/state/red_packets_state.h"
#include "mobile/providers/state/users_state.h"
#include "mobile/providers/state/wallet_state.h"

#include <optional>

// Everything that belongs to the person signed in, made of one part per family. Sign-out and a failed
// sign-in replace the whole value (`_session = SessionState{}`), so nothing of one person can reach
// the next: a family that joins adds its state struct here (in its own header, with defaults that
// mean "nobody signed in") and never writes a clearing step of its own. Timers that belong to this
// state are owned by it, so replacing it also stops them.
//
// What outlives a sign-out (settings, call switches, remarks kept per user id, the sign-in page's
// notice, running writes, the connection count, the conversation on screen) is `KeptState`.
struct SessionState {
    SessionState() = default;
    SessionState(SessionState &&) = default;
    SessionState &operator=(SessionState &&) = default;
    SessionState(const SessionState &) = delete;
    SessionState &operator=(const SessionState &) = delete;

    // The signed-in user's own profile.
    std::optional<User> signedInUser;
    RealtimeState realtime;
    UsersState users;
    ChatsState chats;
    MessagesState messages;
    GroupsState groups;
    MomentsState moments;
    WalletState wallet;
    RedPacketsState redPackets;
    CallsState calls;
};
