#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

// The audio engine under the voice player, replaceable so tests can script completion and failure.
class VoiceAudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void play(const QUrl &address) = 0;
    virtual void stop() = 0;

signals:
    // The source played to its end.
    void finished();
    // The source could not be loaded or played.
    void failed();
};

// The one voice player of the program: starting a voice note stops whichever one was playing, and
// every voice bubble follows `currentId`.
class VoicePlayback : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Id of the voice message being played; empty when none.
    Q_PROPERTY(QString currentId READ currentId NOTIFY currentIdChanged)

public:
    using PlayerFactory = std::function<std::unique_ptr<VoiceAudioPlayer>()>;

    static VoicePlayback *instance();
    // The QML singleton is the process-wide instance; the engine never owns it.
    static VoicePlayback *create(QQmlEngine *, QJSEngine *);

    // The player is made at first use; tests install their own before that (or reset first).
    static void setPlayerFactory(PlayerFactory factory);
    // Drops the player and the current id, for tests that need a fresh start.
    void resetForTesting();

    QString currentId() const { return _currentId; }

    // Stops the playing note when it is `messageId`, else stops whatever plays and starts this one.
    Q_INVOKABLE void toggle(const QString &messageId, const QString &address);

signals:
    void currentIdChanged();

private:
    explicit VoicePlayback(QObject *parent = nullptr);
    VoiceAudioPlayer &player();
    void setCurrentId(const QString &id);

    std::unique_ptr<VoiceAudioPlayer> _player;
    QString _currentId;
};
