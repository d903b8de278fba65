#pragma once

#include "mobile/widgets/voice_playback.h"

#include <QtGlobal>

#ifdef TAVRO_VOICE_PLAYER_MODULE
#define TAVRO_VOICE_PLAYER_EXPORT Q_DECL_EXPORT
#else
#define TAVRO_VOICE_PLAYER_EXPORT
#endif

// A new player on Qt Multimedia; the caller owns it. Looked up by this name where the player is a
// module of its own.
extern "C" TAVRO_VOICE_PLAYER_EXPORT VoiceAudioPlayer *tavro_make_voice_player();
