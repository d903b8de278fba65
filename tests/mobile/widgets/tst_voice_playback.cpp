#include "mobile/widgets/voice_playback.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Records what the voice player was asked to do; the test makes it finish or fail.
class FakeVoicePlayer : public VoiceAudioPlayer {
public:
    static inline FakeVoicePlayer *last = nullptr;
    QStringList calls;
    FakeVoicePlayer() { last = this; }
    ~FakeVoicePlayer() override
    {
        if (last == this)
            last = nullptr;
    }
    void play(const QUrl &address) override { calls << QStringLiteral("play ") + address.toString(); }
    void stop() override { calls << QStringLiteral("stop"); }
    void finish() { emit finished(); }
    void fail() { emit failed(); }
};

} // namespace

class TstVoicePlayback : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        VoicePlayback::setPlayerFactory([] { return std::make_unique<FakeVoicePlayer>(); });
        VoicePlayback::instance()->resetForTesting();
    }

    void oneNoteAtATime()
    {
        VoicePlayback &v = *VoicePlayback::instance();
        QSignalSpy spy(&v, &VoicePlayback::currentIdChanged);
        v.toggle(QStringLiteral("a"), QStringLiteral("http://h/a.m4a"));
        QCOMPARE(v.currentId(), QStringLiteral("a"));
        v.toggle(QStringLiteral("b"), QStringLiteral("http://h/b.m4a"));
        QCOMPARE(v.currentId(), QStringLiteral("b"));
        v.toggle(QStringLiteral("b"), QStringLiteral("http://h/b.m4a"));
        QCOMPARE(v.currentId(), QString());
        QCOMPARE(FakeVoicePlayer::last->calls,
            (QStringList{"stop", "play http://h/a.m4a", "stop", "play http://h/b.m4a", "stop"}));
        QCOMPARE(spy.count(), 3);
    }

    void endOfPlaybackClearsTheMark()
    {
        VoicePlayback &v = *VoicePlayback::instance();
        v.toggle(QStringLiteral("a"), QStringLiteral("http://h/a.m4a"));
        FakeVoicePlayer::last->finish();
        QCOMPARE(v.currentId(), QString());
        // The next tap on the same note plays it again instead of stopping.
        v.toggle(QStringLiteral("a"), QStringLiteral("http://h/a.m4a"));
        QCOMPARE(v.currentId(), QStringLiteral("a"));
    }

    void failureClearsTheMark()
    {
        VoicePlayback &v = *VoicePlayback::instance();
        v.toggle(QStringLiteral("a"), QStringLiteral("http://h/missing.m4a"));
        FakeVoicePlayer::last->fail();
        QCOMPARE(v.currentId(), QString());
    }

    // The real engine (the media module, loaded from beside the library on first use): a source that
    // cannot be read must end in the play state, not a stuck pause.
    void realPlayerFailure()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("voice notes cannot be played")));
        VoicePlayback::setPlayerFactory(nullptr);
        VoicePlayback::instance()->resetForTesting();
        VoicePlayback &v = *VoicePlayback::instance();
        const QString missing
            = QUrl::fromLocalFile(QDir::temp().filePath("tavro-no-such-voice.m4a")).toString();
        v.toggle(QStringLiteral("a"), missing);
        QCOMPARE(v.currentId(), QStringLiteral("a"));
        QTRY_COMPARE_WITH_TIMEOUT(v.currentId(), QString(), 10000);
    }
};

QTEST_MAIN(TstVoicePlayback)
#include "tst_voice_playback.moc"
