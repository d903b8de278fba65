#pragma once

#include "mobile/core/api/api_client.h"
#include "mobile/core/im/amazon_realtime.h"
#include "mobile/core/im/tencent_realtime.h"
#include "mobile/models/active_call.h"
#include "mobile/models/call_record.h"
#include "mobile/models/chat.h"
#include "mobile/models/group_profile.h"
#include "mobile/models/incoming_chat_notice.h"
#include "mobile/models/message.h"
#include "mobile/models/moment_post.h"
#include "mobile/models/payout_account.h"
#include "mobile/models/theme_mode.h"
#include "mobile/models/user.h"
#include "mobile/models/wallet.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class DevicePush;
class QTimer;
class QWebSocket;

// The one application state object: all domain state and every server operation. Its implementation
// is split by family (im_provider_*.cpp). Every change ends in `_notify()`, which coalesces into one
// `changed()` per event-loop turn, so QML never sees a half-applied operation.
class ImProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool booting READ qmlBooting NOTIFY changed)
    Q_PROPERTY(bool signedIn READ qmlSignedIn NOTIFY changed)
    Q_PROPERTY(QVariantMap currentUser READ qmlCurrentUser NOTIFY changed)
    Q_PROPERTY(QString currentUserId READ qmlCurrentUserId NOTIFY changed)
    Q_PROPERTY(QVariant sessionNotice READ qmlSessionNotice NOTIFY changed)
    Q_PROPERTY(int themeMode READ qmlThemeMode NOTIFY changed)
    Q_PROPERTY(bool notificationsOn READ qmlNotificationsOn NOTIFY changed)
    Q_PROPERTY(bool readReceiptsOn READ qmlReadReceiptsOn NOTIFY changed)
    Q_PROPERTY(QString realtimeProvider READ qmlRealtimeProvider NOTIFY changed)
    Q_PROPERTY(QVariant realtimeError READ qmlRealtimeError NOTIFY changed)
    Q_PROPERTY(bool socketUp READ qmlSocketUp NOTIFY changed)
    Q_PROPERTY(int socketConnects READ qmlSocketConnects NOTIFY changed)
    Q_PROPERTY(int momentsUnread READ qmlMomentsUnread NOTIFY changed)
    Q_PROPERTY(int totalUnread READ totalUnread NOTIFY changed)

public:
    inline static const QString kSignedInElsewhere = QStringLiteral("账号已在其他设备登录");
    inline static const QString kCannotConnect = QStringLiteral("无法连接服务器");
    inline static const QString kLoginFailed = QStringLiteral("登录失败");
    inline static const QString kLocalBackend = QStringLiteral("local");
    inline static const QString kTencentBackend = QStringLiteral("tencent");
    inline static const QString kAmazonBackend = QStringLiteral("amazon");

    // Intervals of the recurring work; tests shorten them before the timers start.
    static inline std::chrono::milliseconds syncInterval{4000};

    explicit ImProvider(QObject *parent = nullptr);
    ~ImProvider() override;

    // ---- fields, in their documented order (families not yet wired add theirs in place) ----
    std::optional<QString> sessionNotice;
    TencentRealtime tencentRealtime;
    AmazonRealtime amazonRealtime;
    QList<Chat> _chats;
    QHash<QString, QList<Message>> _messages;
    QList<CallRecord> _calls;
    QHash<QString, GroupProfile> _groupProfiles;
    QList<MomentPost> _moments;
    QList<MomentPost> ownMoments;
    ThemeMode themeMode = ThemeMode::light;
    bool notificationsOn = true;
    bool readReceiptsOn = true;
    QString chatQuery;
    QString contactQuery;
    bool momentsAtEnd = false;
    bool myMomentsAtEnd = false;
    bool myMomentsLoaded = false;
    bool walletAtEnd = false;
    int momentsUnread = 0;
    double walletBalance = 0;
    double walletFrozen = 0;
    QList<WalletTransaction> transactionList;
    QList<WithdrawRequest> withdrawalList;
    QList<PayoutAccount> payoutAccountList;
    bool signedIn = false;
    std::optional<User> signedInUser;
    QList<User> extraUsers;
    QHash<QString, QSet<QString>> friendIds;
    QHash<QString, QSet<QString>> blockedIds;
    QHash<QString, QSet<QString>> olderMessageIds;
    QSet<QString> historyAtStart;
    QSet<QString> onlineIds;
    QHash<QString, QString> drafts;
    QHash<QString, QHash<QString, QString>> remarks;
    ApiClient api;
    QHash<QString, User> knownUsers;
    bool booting = true;
    QTimer *syncTimer = nullptr;
    int pendingWrites = 0;
    QWebSocket *socketChannel = nullptr;
    QTimer *reconnectTimer = nullptr;
    int socketGeneration = 0;
    bool socketUp = false;
    bool tencentUp = false;
    bool amazonUp = false;
    std::optional<QString> realtimeError;
    int socketConnects = 0;
    std::optional<QString> viewingChatId;
    bool viewingMoments = false;
    QList<IncomingChatNotice> incomingNoticeList;
    // The expiry timer of each notice, by message id.
    QHash<QString, QTimer *> _noticeTimers;
    QList<QString> noticedMessageIds;
    QHash<QString, QTimer *> typingTimers;
    QHash<QString, QString> typingUsers;
    QHash<QString, QSet<QString>> hiddenMessageIds;
    QString realtimeProvider = kLocalBackend;
    std::optional<ActiveCall> activeCall;
    // The call media session joins here with the call family.
    std::function<void(const QString &)> onIncomingCall;
    bool groupVoiceCallsOn = true;
    bool groupVideoCallsOn = true;
    bool privateVoiceCallsOn = true;
    bool privateVideoCallsOn = true;
    bool loggingOut = false;

    // `signedInUser`, or the demo user while nobody is signed in.
    User currentUser() const;

    // ---- session ----
    QCoro::Task<void> boot();
    QCoro::Task<std::optional<QString>> login(const QString &account, const QString &password);
    // `register` is a C++ keyword.
    QCoro::Task<std::optional<QString>> registerAccount(const QString &inviteCode, const QString &name,
        const QString &password, const QString &phone, const QString &username);
    // An empty notice leaves the kept one as it is.
    Q_INVOKABLE void logout(const QString &notice = QString());
    std::optional<QString> takeSessionNotice();

    // ---- realtime channel ----
    void _connectSocket();
    void _disconnectSocket();
    void _onSocketDrop(int attempt);
    void _onSocketEvent(const QString &frame);

    // ---- settings ----
    QCoro::Task<void> _loadSettings();
    void _applySettings(const QJsonObject &settings);
    QCoro::Task<void> refreshCallFeatures();

    // ---- conversations and messages ----
    // Sum over unmuted conversations; 0 while notifications are off.
    int totalUnread() const;
    QCoro::Task<void> loadDrafts();
    QCoro::Task<void> loadHiddenMessages();

    // The push registration, made on first use.
    DevicePush &_devicePush();

    // Marks the state changed; one `changed()` follows on the next event-loop turn.
    void _notify();

signals:
    void changed();
    // A sign-in or registration has settled; callers that joined it read `_authResult`.
    void _authSettled();

private:
    // Stands for "the session this continuation started in". Sign-out ends it, and a continuation
    // whose session has ended (or whose provider is gone) writes nothing.
    class SessionGuard {
    public:
        bool live() const
        {
            const auto cell = _cell.lock();
            return cell && *cell == _epoch;
        }

    private:
        friend class ImProvider;
        std::weak_ptr<quint64> _cell;
        quint64 _epoch = 0;
    };
    // Thrown inside a continuation whose session ended; caught at the operation's boundary.
    struct SessionEnded { };

    SessionGuard _guard() const;
    static void _ensureLive(const SessionGuard &guard);

    QCoro::Task<std::optional<QString>> _runAuth(QString path, QJsonObject body);
    QCoro::Task<void> _acceptAuth(QJsonValue answer, SessionGuard guard);
    QCoro::Task<void> _enterSession(SessionGuard guard);
    QCoro::Task<void> _loadCredentials(SessionGuard guard);
    QCoro::Task<void> _probeSession();
    void _startSync();
    void _syncTick();
    void _onAmazonState(bool up);
    void _clearPerUserState();
    QJsonObject _loginClient() const;

    bool qmlBooting() const { return booting; }
    bool qmlSignedIn() const { return signedIn; }
    QVariantMap qmlCurrentUser() const;
    QString qmlCurrentUserId() const;
    QVariant qmlSessionNotice() const;
    int qmlThemeMode() const;
    bool qmlNotificationsOn() const { return notificationsOn; }
    bool qmlReadReceiptsOn() const { return readReceiptsOn; }
    QString qmlRealtimeProvider() const { return realtimeProvider; }
    QVariant qmlRealtimeError() const;
    bool qmlSocketUp() const { return socketUp; }
    int qmlSocketConnects() const { return socketConnects; }
    int qmlMomentsUnread() const { return momentsUnread; }

    std::unique_ptr<DevicePush> _push;
    std::shared_ptr<quint64> _epoch = std::make_shared<quint64>(0);
    bool _dirty = false;
    bool _authRunning = false;
    std::optional<QString> _authResult;
};
