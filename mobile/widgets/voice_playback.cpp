#include "mobile/widgets/voice_playback.h"

#include "mobile/player/media_voice_player.h"

#include <QDebug>
#ifdef TAVRO_VOICE_PLAYER_FILE
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>
#endif

namespace {

// Where the media module cannot be loaded every note fails at once, so that no bubble waits for ever.
class UnavailableVoicePlayer final : public VoiceAudioPlayer {
public:
    void play(const QUrl &) override
    {
        QMetaObject::invokeMethod(this, [this] { emit failed(); }, Qt::QueuedConnection);
    }
    void stop() override { }
};

std::unique_ptr<VoiceAudioPlayer> makeMediaPlayer()
{
#ifdef TAVRO_VOICE_PLAYER_FILE
    // The module lies beside this library, in the build tree as in an installed one.
    using Make = VoiceAudioPlayer *(*)();
    static const Make make = []() -> Make {
        Dl_info info{};
        QString dir;
        if (dladdr(reinterpret_cast<void *>(&VoicePlayback::instance), &info) && info.dli_fname)
            dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        QLibrary module(dir + QLatin1Char('/') + QStringLiteral(TAVRO_VOICE_PLAYER_FILE));
        const auto found = reinterpret_cast<Make>(module.resolve("tavro_make_voice_player"));
        if (!found)
            qWarning().noquote() << "voice notes cannot be played:" << module.errorString();
        return found;
    }();
    if (!make)
        return std::make_unique<UnavailableVoicePlayer>();
    return std::unique_ptr<VoiceAudioPlayer>(make());
#else
    return std::unique_ptr<VoiceAudioPlayer>(tavro_make_voice_player());
#endif
}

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
        _player = factory() ? factory()() : makeMediaPlayer();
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
