// The voice player on Qt Multimedia. Outside Windows it is a module of its own, loaded with the first
// voice note played (voice_playback.cpp), so that the media libraries and their codecs are not loaded
// and relocated with every start of the program.
#include "mobile/player/media_voice_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace {

class MediaVoicePlayer final : public VoiceAudioPlayer {
public:
    MediaVoicePlayer()
    {
        _player.setAudioOutput(&_output);
        connect(&_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                emit finished();
            else if (status == QMediaPlayer::InvalidMedia)
                emit failed();
        });
        connect(
            &_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &) {
                if (error != QMediaPlayer::NoError)
                    emit failed();
            });
    }

    void play(const QUrl &address) override
    {
        _player.setSource(address);
        _player.play();
    }

    void stop() override
    {
        _player.stop();
        // Forget the old source so a late error of it cannot be taken for the next note's.
        _player.setSource(QUrl());
    }

private:
    QMediaPlayer _player;
    QAudioOutput _output;
};

} // namespace

extern "C" TAVRO_VOICE_PLAYER_EXPORT VoiceAudioPlayer *tavro_make_voice_player()
{
    return new MediaVoicePlayer;
}
