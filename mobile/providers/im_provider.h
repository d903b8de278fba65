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
#include "mobile/models/record_readers.h"
#include "mobile/models/results.h"
#include "mobile/models/results_search.h"
#include "mobile/models/theme_mode.h"
#include "mobile/models/user.h"
#include "mobile/models/wallet.h"
#include "mobile/providers/change_set.h"
#include "mobile/providers/incoming_notice_model.h"
#include "mobile/providers/message_cache_writes.h"
#include "mobile/providers/operation_boundary.h"
#include "mobile/providers/state/kept_state.h"
#include "mobile/providers/state/session_state.h"

#include <QHash>
#include <QJsonArray>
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
class QUrl;
class QWebSocket;

// The one application state object: all domain state and every server operation, and the one object
// QML talks to. It is a front over one part per family: session, realtime, users, chats, messages,
// live updates, settings, groups, moments, wallet, red packets and calls. Each family has
//   - its state struct in state/<family>_state.h, a member of SessionState (what sign-out drops) or,
//     for the few things that outlive a sign-out, of KeptState;
//   - its operations in im_provider_<family>.cpp, declared below in the family's own section.
// A family joins by adding those two files, one member to SessionState and its section here; it
// clears nothing itself, because sign-out and a failed sign-in replace SessionState whole.
// Every change ends in `_notify(what)`, which coalesces into one `changedParts(what)` and one
// `changed()` per event-loop turn, so QML never sees a half-applied operation and a model re-reads
// only when its part changed.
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
    static inline std::chrono::milliseconds reconnectDelay{2000};
    static inline std::chrono::milliseconds typingExpiry{3000};

    explicit ImProvider(QObject *parent = nullptr);
    ~ImProvider() override;

    // ---- state, read-only from outside (tests and views read it here; only the provider writes) ----
    const SessionState &session() const { return _session; }
    const KeptState &kept() const { return _kept; }
    const SettingsState &settings() const { return _kept.settings; }
    ApiClient &api() { return _api; }
    bool booting() const { return _booting; }
    bool signedIn() const { return _signedIn; }
    const std::optional<User> &signedInUser() const { return _session.signedInUser; }
    const QString &realtimeProvider() const { return _session.realtime.provider; }
    const std::optional<QString> &realtimeError() const { return _session.realtime.error; }
    bool socketUp() const { return _socketUp; }
    bool tencentUp() const { return _session.realtime.tencentUp; }
    bool amazonUp() const { return _session.realtime.amazonUp; }
    int socketConnects() const { return _kept.socketConnects; }
    int socketGeneration() const { return _socketGeneration; }
    int pendingWrites() const { return _kept.pendingWrites; }
    const std::optional<QString> &viewingChatId() const { return _kept.viewingChatId; }
    const std::optional<QString> &sessionNotice() const { return _kept.sessionNotice; }
    bool hasSyncTimer() const { return _syncTimer != nullptr; }
    TencentRealtime &tencentRealtime() { return _tencentRealtime; }
    AmazonRealtime &amazonRealtime() { return _amazonRealtime; }
    // The moments section is on screen (told by the desktop shell).
    void setViewingMoments(bool onScreen);
    // Called with a call session id when another user rings; set by the application root.
    void setIncomingCallHook(std::function<void(const QString &)> hook) { _onIncomingCall = std::move(hook); }

    // `signedInUser`, or the demo user while nobody is signed in.
    User currentUser() const;

    // ---- session ----
    QCoro::Task<void> boot();
    QCoro::Task<std::optional<QString>> login(QString account, QString password);
    // `register` is a C++ keyword.
    QCoro::Task<std::optional<QString>> registerAccount(QString inviteCode, QString name,
        QString password, QString phone, QString username);
    // An empty notice leaves the kept one as it is.
    Q_INVOKABLE void logout(const QString &notice = QString());
    std::optional<QString> takeSessionNotice();

    // ---- realtime channel ----
    void _connectSocket();
    void _disconnectSocket();
    void _onSocketDrop(int attempt);
    void _onSocketEvent(const QString &frame);
    // Sent only on the own back-end while the socket is up.
    Q_INVOKABLE void notifyTyping(const QString &chatId, bool typing);
    // The socket address for a session token.
    static QUrl _socketAddress(const QString &token);

    // ---- messages ----
    inline static const QString kSendFailed = QStringLiteral("发送失败");
    inline static const QString kCannotSend = QStringLiteral("当前不能发送消息");
    inline static const QString kUploadFailed = QStringLiteral("上传失败");
    // The server's page of messages, newest and older alike.
    static constexpr int kMessagePageSize = 50;

    Message _messageFromJson(const QJsonObject &o) const;
    QList<Message> messagesForChat(const QString &chatId) const;
    QList<Message> _visibleMessages(const QString &chatId) const;
    bool _isHiddenMessage(const QString &chatId, const QString &messageId) const;
    QCoro::Task<void> refreshMessages(QString chatId);
    QCoro::Task<PageResult> loadOlderMessages(QString chatId);
    QCoro::Task<std::optional<QString>> sendMessage(QString chatId, QString text,
                                                    std::optional<QString> replyToId = std::nullopt);
    QCoro::Task<std::optional<QString>> sendImage(QString chatId, QString localPath,
                                                  QByteArray bytes, QString fileName);
    QCoro::Task<std::optional<QString>> sendFile(QString chatId, QString localPath,
                                                 QByteArray bytes, QString fileName,
                                                 std::optional<qint64> size);
    QCoro::Task<std::optional<QString>> sendEmoji(QString chatId, QString emoji);
    QCoro::Task<std::optional<QString>> sendVoice(QString chatId, QString path, int seconds);
    QCoro::Task<std::optional<QString>> forwardMessage(QString targetChatId, Message message);
    QCoro::Task<std::optional<QString>> recallMessage(QString chatId, QString messageId);
    // The scope "everyone" deletes for everyone; any other scope for the signed-in user only.
    QCoro::Task<std::optional<QString>> deleteMessages(QString chatId, QList<QString> messageIds,
                                                       QString scope);
    void deleteMessagesLocally(const QString &chatId, const QList<QString> &messageIds);
    // Throws KeyValueStoreError when the store cannot be read.
    void loadHiddenMessages();
    // Tells the server the conversation has been read; a failure is ignored.
    QCoro::Task<void> markRead(QString chatId);
    bool canSendMessage(const QString &chatId) const;
    bool isMutedInGroup(const QString &chatId) const;
    static QString _displayFileName(const QString &fileName);
    void _updateChatLastMessage(const QString &chatId, const Message &message);
    // The cache writes of a conversation: owed now, written together once this event-loop turn ends
    // (see _writeMessageCache), under the user signed in when they were owed.
    void _persistMessages(const QString &chatId);
    void _persistUpsert(const Message &message);
    // Removes the conversation's cached messages and hidden ids at once, with any write still owed.
    void _forgetMessages(const QString &chatId);
    // Runs every cache write owed so far; a failing store is logged and loses only the cached copy.
    void _writeMessageCache();
    void _writeMessageCacheSoon();

    // ---- live updates ----
    void _applyLiveMessage(const QJsonObject &message);
    void _applyLiveRead(const QString &chatId, const QString &readerId);
    void _applyLiveTyping(const QString &chatId, const QString &userId, bool typing);
    void _applyPresence(const QString &userId, bool online);
    void _applyRecall(const QString &chatId, const QString &messageId);
    void _applyMessageDeleted(const QString &chatId, const QList<QString> &messageIds, const QString &scope);
    void _dropConversation(const QString &chatId);
    static QList<QString> _stringIds(const QJsonValue &value);

    // ---- settings ----
    QCoro::Task<void> _loadSettings();
    void _applySettings(const QJsonObject &settings);
    QCoro::Task<void> refreshCallFeatures();

    // ---- users, friends and presence ----
    Q_PROPERTY(QString contactQuery READ qmlContactQuery NOTIFY changed)

    QCoro::Task<std::optional<QString>> pullRefreshFriends();
    // Runs pullRefreshFriends and drops its result.
    QCoro::Task<void> refreshFriends();
    // Fails silently: a failed answer leaves presence exactly as it was.
    QCoro::Task<void> refreshPresence();
    // The signed-in user, then the directory, then the demo users.
    std::optional<User> userById(const QString &id) const;
    // Remark (never for oneself), else nickname; "" for nobody known.
    Q_INVOKABLE QString displayNameOf(const QString &userId) const;
    Q_INVOKABLE QString friendRemark(const QString &userId) const;
    // The member's nickname inside the conversation's group, else displayNameOf.
    Q_INVOKABLE QString chatMemberName(const QString &chatId, const QString &userId) const;
    // A person's avatar letters: the initials rule on the name shown for them (displayNameOf), so a
    // person carries the same letters in the list, the thread and every page, and a remark changes
    // them together with the name; "?" for nobody known.
    Q_INVOKABLE QString userInitials(const QString &userId) const;
    // The current user's friends, sorted by display name.
    QList<User> contacts() const;
    // contacts() narrowed by contactQuery.
    QList<User> filteredContacts() const;
    Q_INVOKABLE void setContactSearchQuery(const QString &text);
    Q_INVOKABLE bool isFriend(const QString &userId) const;
    Q_INVOKABLE bool blockedByMe(const QString &userId) const;
    QCoro::Task<std::optional<QString>> addFriend(QString imNumber);
    QCoro::Task<UserSearchResult> searchUser(QString imNumber);
    QCoro::Task<std::optional<QString>> deleteFriend(QString userId);
    QCoro::Task<std::optional<QString>> blockFriend(QString userId);
    QCoro::Task<std::optional<QString>> unblockFriend(QString userId);
    QCoro::Task<BlockedUsersResult> loadBlockedUsers();
    QCoro::Task<std::optional<QString>> setFriendRemark(QString userId, QString remark);

    // Readers of the server's users and conversations with the session's context.
    records::ReadContext _readContext() const;
    User _userFromProfile(const QJsonObject &o) const;
    // Also records a non-empty remark for the signed-in user.
    User _userFromFriend(const QJsonObject &o);
    // Adds a profile to the directory unless that id is already there.
    void _rememberUser(const QJsonObject &o);
    Chat _chatFromJson(const QJsonObject &o) const;
    QString qmlContactQuery() const { return _session.users.contactQuery; }

    // ---- conversations ----
    Q_PROPERTY(QString chatQuery READ qmlChatQuery NOTIFY changed)
    // The in-app notices as a list model (roles messageId, conversationId, title, preview; `count`).
    Q_PROPERTY(QAbstractItemModel *incomingNotices READ noticeModel CONSTANT)

    // How long an incoming-message notice stays; tests shorten it.
    static inline std::chrono::milliseconds noticeLifetime{8000};
    static constexpr int kMaxNotices = 3;
    static constexpr int kMaxNoticedIds = 200;

    // Sum over unmuted conversations; 0 while notifications are off.
    int totalUnread() const;
    // Throws KeyValueStoreError when the store cannot be read.
    void loadDrafts();
    // Runs pullRefreshConversations and drops its result.
    QCoro::Task<void> refreshConversations();
    QCoro::Task<std::optional<QString>> pullRefreshConversations();
    // Merges a fetched conversation list into the local state (typing flags, placeholders, group
    // profiles, notices, hidden previews). Throws JsonKindError on a malformed entry, before anything
    // has changed.
    void _applyConversationList(const QJsonArray &entries);
    QList<Chat> chats() const { return _session.chats.list; }
    // The conversations matching chatQuery: pinned first, then the newest last message first.
    QList<Chat> activeChats() const;
    std::optional<Chat> chatById(const QString &id) const;
    QString chatDisplayTitle(const Chat &chat) const;
    // A conversation's avatar letters: the initials rule on its display title, so a private
    // conversation carries its peer's letters (userInitials) whatever title the server gave it.
    QString chatInitials(const Chat &chat) const;
    std::optional<GroupProfile> groupProfileFor(const QString &chatId) const;
    QString typingLabel(const Chat &chat) const;
    std::optional<ChatPresence> chatPresence(const Chat &chat) const;
    static QString _formatLastSeen(const QDateTime &time);
    Q_INVOKABLE QString draftFor(const QString &chatId) const;
    void saveDraft(const QString &chatId, const QString &text);
    Q_INVOKABLE void setChatSearchQuery(const QString &text);
    QCoro::Task<void> openChat(QString chatId);
    void setViewingChat(const std::optional<QString> &chatId);
    QList<IncomingChatNotice> incomingNotices() const { return _session.chats.incomingNoticeList; }
    Q_INVOKABLE void dismissIncomingNotice(const QString &messageId);
    QCoro::Task<std::optional<QString>> toggleMute(QString chatId);
    // The server write runs in the background.
    Q_INVOKABLE void togglePin(const QString &chatId);
    // Takes the conversation out of the archive.
    QCoro::Task<std::optional<QString>> setArchived(QString chatId);
    Q_INVOKABLE void deleteChat(const QString &chatId);
    Q_INVOKABLE void clearChatHistory(const QString &chatId);
    QCoro::Task<ChatOpenResult> openPrivateChat(QString userId);
    QCoro::Task<MessageSearchResult> searchMessages(QString query);

    // Ids of the server's own conversations and messages: 24 hexadecimal characters.
    static bool _isServerChat(const QString &id);
    // Recomputes the conversation's last message from its visible messages; does not notify.
    void _syncChatPreview(const QString &chatId);
    // Raises an incoming-message notice when the rules allow; does not notify.
    void _offerIncoming(const Chat &chat, const Message &message);
    // Puts a notice at the front (at most kMaxNotices) with its own expiry timer; does not notify.
    void _pushNotice(const IncomingChatNotice &notice);
    // A background write for a server conversation, counted in pendingWrites while it runs; a
    // failure fetches the list again so it shows the server's state.
    void _writeMember(const QString &chatId, std::function<QCoro::Task<QJsonValue>()> write);
    // Sends a setting already applied locally; a refusal puts `revert` back on the conversation.
    QCoro::Task<std::optional<QString>> _putChatSetting(QString chatId, QJsonObject body, ChatChange revert);
    QCoro::Task<void> _unarchiveIfNeeded(QString chatId);
    QString qmlChatQuery() const { return _session.chats.chatQuery; }
    IncomingNoticeModel *noticeModel() { return &_noticeModel; }

    // ---- wallet and payout accounts ----
    inline static const QString kRefreshFailed = QStringLiteral("刷新失败");
    inline static const QString kOlderWalletFailed = QStringLiteral("无法加载更早的流水");
    inline static const QString kNetworkFailed = QStringLiteral("网络异常");
    inline static const QString kInvalidAmount = QStringLiteral("请输入有效金额");
    inline static const QString kPickPayoutAccount = QStringLiteral("请先选择收款账户");
    inline static const QString kQrUploadFailed = QStringLiteral("图片上传失败");
    // The server's page of wallet transactions.
    static constexpr int kWalletPageSize = 50;

    double walletBalance() const { return _session.wallet.walletBalance; }
    double walletFrozen() const { return _session.wallet.walletFrozen; }
    bool walletAtEnd() const { return _session.wallet.walletAtEnd; }
    QList<WalletTransaction> walletTransactions() const { return _session.wallet.transactionList; }
    QList<WithdrawRequest> withdrawRequests() const { return _session.wallet.withdrawalList; }
    QList<PayoutAccount> payoutAccounts() const { return _session.wallet.payoutAccountList; }
    std::optional<PayoutAccount> payoutAccountById(const QString &id) const;
    // Runs pullRefreshWallet and drops its result.
    QCoro::Task<void> refreshWallet();
    QCoro::Task<std::optional<QString>> pullRefreshWallet();
    QCoro::Task<PageResult> loadOlderWallet();
    QCoro::Task<std::optional<QString>> rechargeWallet(double amount);
    QCoro::Task<std::optional<QString>> withdrawWallet(QString payoutAccountId, double amount);
    // `input.id` empty for a new account; `input.qrImage` a local path or an address.
    QCoro::Task<std::optional<QString>> savePayoutAccount(PayoutAccount input);
    QCoro::Task<std::optional<QString>> removePayoutAccount(QString id);
    // Throws JsonKindError on a value of the wrong kind, before anything has changed.
    void _applyWallet(const QJsonObject &wallet);

    // ---- red packets ----
    inline static const QString kCannotSendPacket = QStringLiteral("当前无法发送消息");
    inline static const QString kNoMessage = QStringLiteral("消息不存在");
    inline static const QString kNoPacket = QStringLiteral("红包不存在");

    // `clientToken` is the caller's: the same token on a retry lets the server send the packet once.
    QCoro::Task<std::optional<QString>> sendRedPacket(
        QString chatId, double amount, QString clientToken, int count, QString greeting);
    // Fails silently: the message keeps what it carried.
    QCoro::Task<void> loadRedPacket(QString chatId, QString messageId);
    QCoro::Task<ClaimResult> claimRedPacket(QString chatId, QString messageId);
    // The message carrying the packet, if it is still held.
    std::optional<Message> _packetMessage(const QString &chatId, const QString &messageId) const;
    // Throws JsonKindError on a value of the wrong kind, before anything has changed.
    void _applyPacketDetail(const QString &chatId, const QString &messageId, const QJsonObject &detail);

    // The push registration, made on first use.
    DevicePush &_devicePush();

    // Marks these parts changed; on the next event-loop turn one `changedParts` with everything marked
    // since the last one follows, then one `changed()`.
    void _notify(const ChangeSet &what);
    // Everything changed: for state set up directly, as tests do.
    void _notify() { _notify(ChangeSet::everything()); }
    // What the last notification said changed.
    const ChangeSet &lastChanges() const { return _lastChanges; }

signals:
    // For QML property bindings: something changed.
    void changed();
    // For models and view-models: what changed, so they re-read only their part. Emitted just before
    // `changed()`.
    void changedParts(const ChangeSet &what);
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
    using SessionEnded = provider_detail::SessionEnded;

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
    // Drops everything of the signed-in person: the session value, the token in memory and the
    // current user id.
    void _resetSession();
    // A start-up or sign-in failed on the way into the session: ends what it started and drops what
    // it loaded; the stored token is the caller's to decide.
    void _abandonEntry();
    QJsonObject _loginClient() const;

    bool qmlBooting() const { return _booting; }
    bool qmlSignedIn() const { return _signedIn; }
    QVariantMap qmlCurrentUser() const;
    QString qmlCurrentUserId() const;
    QVariant qmlSessionNotice() const;
    int qmlThemeMode() const;
    bool qmlNotificationsOn() const { return _kept.settings.notificationsOn; }
    bool qmlReadReceiptsOn() const { return _kept.settings.readReceiptsOn; }
    QString qmlRealtimeProvider() const { return _session.realtime.provider; }
    QVariant qmlRealtimeError() const;
    bool qmlSocketUp() const { return _socketUp; }
    int qmlSocketConnects() const { return _kept.socketConnects; }
    int qmlMomentsUnread() const { return _session.moments.momentsUnread; }

    // ---- realtime channel ----
    QCoro::Task<void> _reconnectAfterCheck(int attempt);
    // The attempt whose drop has been handled: one drop can be reported twice (error, then end).
    int _droppedAttempt = 0;
    // The attempt whose drop the reconnect timer is answering.
    int _reconnectAttempt = 0;

    // ---- messages ----
    QCoro::Task<std::optional<QString>> _sendMedia(QString chatId, QString localPath, QByteArray bytes,
                                                   QString fileName, int typeCode, QString uploadPath,
                                                   std::optional<qint64> size);
    QCoro::Task<std::optional<QString>> _postMessage(QString chatId, QJsonObject body, QString failure);
    void _mergeSentMessage(const QString &chatId, const Message &message);

    // Tests set up state through this door; nothing in the application uses it.
    friend struct ImProviderProbe;

    // What belongs to the person signed in; replaced whole at sign-out.
    SessionState _session;
    KeptState _kept;
    TencentRealtime _tencentRealtime;
    AmazonRealtime _amazonRealtime;
    ApiClient _api;
    bool _booting = true;
    bool _signedIn = false;
    bool _loggingOut = false;
    QTimer *_syncTimer = nullptr;
    QWebSocket *_socketChannel = nullptr;
    QTimer *_reconnectTimer = nullptr;
    // Numbers every connection attempt; callbacks of an older attempt are ignored.
    int _socketGeneration = 0;
    bool _socketUp = false;
    std::function<void(const QString &)> _onIncomingCall;

    std::unique_ptr<DevicePush> _push;
    std::shared_ptr<quint64> _epoch = std::make_shared<quint64>(0);
    bool _dirty = false;
    ChangeSet _pending;
    IncomingNoticeModel _noticeModel;
    ChangeSet _lastChanges;
    bool _authRunning = false;
    std::optional<QString> _authResult;
    MessageCacheWrites _cacheWrites;
    bool _cacheWriteQueued = false;
};
