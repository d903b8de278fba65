#pragma once

#include "mobile/core/call/media_room.h"
#include "mobile/core/call/meeting_channel.h"
#include "mobile/core/call/trtc_engine.h"

#include <memory>

// The three media back-ends as this desktop has them: no real-time media client, no room engine and
// no native meeting bridge are installed. Whatever would start media fails with a plain error, and
// leaving, stopping and listening succeed with nothing to do, as a platform without these components
// answers. The permission step refuses every call before any of this is reached.
namespace desktop_media {
std::shared_ptr<MediaRoomClient> roomClient();
std::shared_ptr<TrtcEngine> trtcEngine();
std::shared_ptr<MeetingChannel> meetingChannel();
} // namespace desktop_media
