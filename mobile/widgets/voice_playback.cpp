#include "mobile/widgets/voice_playback.h"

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

VoicePlayback::PlayerFactory &factory()
{
    static VoicePlayback::PlayerFactory f;
    return f;
}

} // namespace

VoicePlayback::VoicePlayback(QObject *parent)
    : QObject(parent)
{
}

VoicePlayback *VoicePlayback::instance()
{
    // Lives for the whole run, like the player it owns.
    static VoicePlayback *self = new VoicePlayback;
    return self;
}

VoicePlayback *VoicePlayback::create(QQmlEngine *, QJSEngine *)
{
    VoicePlayback *self = instance();
    QJSEngine::setObjectOwnership(self, QJSEngine::CppOwnership);
    return self;
}

void VoicePlayback::setPlayerFactory(PlayerFactory f)
{
    factory() = std::move(f);
}

void VoicePlayback::resetForTesting()
{
    _player.reset();
    setCurrentId(QString());
}

VoiceAudioPlayer &VoicePlayback::player()
{
    if (!_player) {
        _player = factory() ? factory()() : std::make_unique<MediaVoicePlayer>();
        connect(_player.get(), &VoiceAudioPlayer::finished, this, [this] { setCurrentId(QString()); });
        // A note that cannot be played must not leave its bubble showing a pause mark for ever.
        connect(_player.get(), &VoiceAudioPlayer::failed, this, [this] { setCurrentId(QString()); });
    }
    return *_player;
}

void VoicePlayback::toggle(const QString &messageId, const QString &address)
{
    VoiceAudioPlayer &p = player();
    if (!_currentId.isEmpty() && _currentId == messageId) {
        p.stop();
        setCurrentId(QString());
        return;
    }
    p.stop();
    setCurrentId(messageId);
    p.play(QUrl(address));
}

void VoicePlayback::setCurrentId(const QString &id)
{
    if (_currentId == id)
        return;
    _currentId = id;
    emit currentIdChanged();
}
