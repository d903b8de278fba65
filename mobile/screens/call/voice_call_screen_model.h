#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/providers/im_provider.h"
#include "mobile/screens/provider_bound_model.h"

#include <QColor>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <chrono>

// One small avatar of a group call's joined members.
struct CallMemberRow {
    QString userId;
    QString letters;
    quint32 color = 0xFF3390EC;
    QString avatar;
    bool operator==(const CallMemberRow &) const = default;
};

// The first members who joined a group call, as the call screen shows them.
class CallMembersModel : public KeyedRowModel<CallMemberRow> {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { UserIdRole = Qt::UserRole + 1, LettersRole, ColorRole, AvatarRole };
    static constexpr int kShown = 8;

    using KeyedRowModel::KeyedRowModel;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return keyedRowCount(); }
    void show(const QList<CallMemberRow> &rows);

signals:
    void countChanged();

protected:
    const QString &keyOf(const CallMemberRow &row) const override { return row.userId; }
    QVariant roleData(const CallMemberRow &row, int role) const override;
};

// The rules of the call screen: which call it shows (the one whose session id it was opened for),
// what it says about it, which buttons it offers and its one-second ticker. It holds no call logic;
// every button is an operation of ImProvider, and the screen follows the provider's call and media.
//
// The ticker closes this screen only: once its call has ended, been dropped or replaced it asks for
// its own page to go (closeRequested), at every tick until it has gone, and never for whatever page
// happens to be on top.
class VoiceCallScreenModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sessionId READ sessionId WRITE setSessionId NOTIFY sessionIdChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY changed)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY changed)
    Q_PROPERTY(bool videoLayout READ videoLayout NOTIFY changed)
    Q_PROPERTY(bool incomingActions READ incomingActions NOTIFY changed)
    Q_PROPERTY(bool showMute READ showMediaControls NOTIFY changed)
    Q_PROPERTY(bool showVideoControls READ showVideoControls NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool cameraOn READ cameraOn NOTIFY changed)
    Q_PROPERTY(QString avatarInitials READ avatarInitials NOTIFY changed)
    Q_PROPERTY(QColor avatarColor READ avatarColor NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *joinedMembers READ joinedMembers CONSTANT)
    // The back-end whose views the video stage shows: "trtc", "bridge" or "room".
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    Q_PROPERTY(bool remoteVideoShown READ remoteVideoShown NOTIFY changed)
    Q_PROPERTY(bool localVideoShown READ localVideoShown NOTIFY changed)
    Q_PROPERTY(qint64 elapsedSeconds READ elapsedSeconds NOTIFY changed)

public:
    // The ticker's period; tests shorten it.
    static inline std::chrono::milliseconds tickInterval{1000};

    explicit VoiceCallScreenModel(QObject *parent = nullptr);

    QString sessionId() const { return _sessionId; }
    void setSessionId(const QString &sessionId);

    bool shown() const { return _call().has_value(); }
    QString name() const;
    QString statusText() const;
    QString errorText() const;
    bool isGroup() const;
    bool isVideo() const;
    bool videoLayout() const;
    bool incomingActions() const;
    bool showMediaControls() const;
    bool showVideoControls() const;
    bool muted() const;
    bool cameraOn() const;
    QString avatarInitials() const;
    QColor avatarColor() const;
    QString avatarUrl() const;
    QAbstractItemModel *joinedMembers() { return &_members; }
    QString stage() const;
    bool remoteVideoShown() const;
    bool localVideoShown() const;
    qint64 elapsedSeconds() const { return _elapsed; }

    Q_INVOKABLE void accept();
    Q_INVOKABLE void reject();
    Q_INVOKABLE void hangup();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleCamera();
    Q_INVOKABLE void flipCamera();
    // The room engine's video views call these once they exist.
    Q_INVOKABLE void attachLocalView();
    Q_INVOKABLE void attachRemoteView();

    // One tick of the ticker (also what the timer runs).
    Q_INVOKABLE void tick();

signals:
    void sessionIdChanged();
    void changed();
    // This screen's call is over: its page leaves.
    void closeRequested();

private:
    // The provider's call when it is the one this screen was opened for.
    std::optional<ActiveCall> _liveCall() const;
    // What the screen shows: the live call, or, once it has ended and gone, how it ended.
    std::optional<ActiveCall> _call() const;
    void _reread() override;

    QString _sessionId;
    // This screen's call as it ended; the screen keeps saying so until its ticker closes it, rather
    // than turning into a progress page when the provider drops the call.
    std::optional<ActiveCall> _ended;
    qint64 _elapsed = 0;
    QTimer _ticker;
    CallMembersModel _members;
};
