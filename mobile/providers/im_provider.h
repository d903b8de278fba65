#pragma once

#include "mobile/core/api/api_client.h"
#include "mobile/core/api/async.h"
#include "mobile/core/call/call_media_session.h"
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

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <limits>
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
    // Timers stand still while the computer sleeps: a sync tick this much later than the previous one
    // by the wall clock means it slept, and the socket may have died without a word.
    static inline std::chrono::milliseconds sleepGap{12000};

    explicit ImProvider(QObject *parent = nullptr);
    // With the call media over other back-ends than this desktop's (tests use stand-ins).
    explicit ImProvider(CallMediaSession::Backends callBackends, QObject *parent = nullptr);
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

    // ---- settings, profile and account ----
    inline static const QString kSaveFailed = QStringLiteral("保存失败");
    inline static const QString kNicknameEmpty = QStringLiteral("昵称不能为空");
    inline static const QString kPhoneMissing = QStringLiteral("请输入手机号");
    inline static const QString kPhoneInvalid = QStringLiteral("请输入有效手机号");
    inline static const QString kAvatarUploadFailed = QStringLiteral("头像上传失败");
    inline static const QString kPasswordTooShort = QStringLiteral("新密码至少 6 位");
    inline static const QString kPasswordUnchanged = QStringLiteral("新密码不能与原密码相同");
    inline static const QString kChangeFailed = QStringLiteral("修改失败");
    static constexpr int kMinPasswordLength = 6;

    QCoro::Task<void> _loadSettings();
    // Applies a whole settings object without notifying; absent keys take their defaults.
    void _applySettings(const QJsonObject &settings);
    // Saves the given keys; the answer, when it is an object, replaces all three settings.
    QCoro::Task<std::optional<QString>> _saveSettings(QJsonObject partial);
    // Sets one switch at once and saves `body`; a refusal puts the old value back only while this
    // change is still what shows in the same session.
    template <typename T>
    QCoro::Task<void> _setLocalFirst(T SettingsState::*field, T value, QJsonObject body, ChangeSet parts);
    // Each applies at once, saves its one key and puts the old value back when the save fails.
    QCoro::Task<void> setThemeMode(ThemeMode mode);
    QCoro::Task<void> setNotificationsEnabled(bool on);
    QCoro::Task<void> setReadReceiptsEnabled(bool on);
    // Own messages lose their read marks and counts; changed histories are stored again.
    void _demoteOwnReadReceipts();
    QCoro::Task<void> refreshCallFeatures();
    // Checks the nickname and phone, uploads a newly picked local avatar, saves the profile and
    // replaces the signed-in user. Without a change of avatar the current one is kept.
    QCoro::Task<std::optional<QString>> updateProfile(quint32 avatarColor, std::optional<QString> avatarPath,
        QString bio, bool removeAvatar, QString nickname, QString phone, bool avatarChanged);
    // Digits only; of more than 11, the last 11.
    static QString _normalizePhone(const QString &phone);
    // "#RRGGBB" in upper case; the alpha channel is not sent.
    static QString _hexColor(const QColor &color);
    // The session and its token stay as they are.
    QCoro::Task<std::optional<QString>> changePassword(QString newPassword, QString oldPassword);
    QCoro::Task<HelpPageResult> loadHelpPage();
    // The number of conversations whose newest messages this computer keeps for the signed-in user.
    QCoro::Task<int> localCacheCount();
    // Removes the signed-in user's cached messages (drafts and hidden ids stay) and forgets the
    // messages held in memory, which are fetched again when a conversation opens.
    QCoro::Task<void> clearLocalCache();

    // ---- calls ----
    inline static const QString kPeerInvalid = QStringLiteral("对端无效");
    inline static const QString kChatInvalid = QStringLiteral("会话无效");
    inline static const QString kCallMediaInvalid = QStringLiteral("通话类型无效");
    inline static const QString kCallInProgress = QStringLiteral("当前已有通话");
    inline static const QString kGroupCallOnlyInGroups = QStringLiteral("仅群聊可发起群通话");
    inline static const QString kCallStartFailed = QStringLiteral("发起失败");
    inline static const QString kCallAcceptFailed = QStringLiteral("接听失败");
    inline static const QString kCallMediaFailed = QStringLiteral("媒体连接失败");
    inline static const QString kCallHistoryFailed = QStringLiteral("加载通话记录失败");
    // How long an ended call stays on screen before it is dropped; tests shorten it.
    static inline std::chrono::milliseconds callDropDelay{300};

    QList<CallRecord> calls() const { return _session.calls.history; }
    const std::optional<ActiveCall> &activeCall() const { return _session.calls.activeCall; }
    // A call is present and not ended.
    bool callInProgress() const;
    CallMediaSession &callMedia() { return *_callMedia; }
    const CallMediaSession &callMedia() const { return *_callMedia; }
    bool callMuted() const { return _callMedia->muted(); }
    bool callCameraOn() const { return _callMedia->cameraOn(); }

    QCoro::Task<std::optional<QString>> refreshCalls();
    QCoro::Task<std::optional<QString>> startVoiceCall(QString peerId, QString conversationRef = {});
    QCoro::Task<std::optional<QString>> startVideoCall(QString peerId, QString conversationRef = {});
    QCoro::Task<std::optional<QString>> startCall(QString peerId, QString conversationRef, int media);
    QCoro::Task<std::optional<QString>> startGroupVoiceCall(QString chatId);
    QCoro::Task<std::optional<QString>> startGroupVideoCall(QString chatId);
    QCoro::Task<std::optional<QString>> startGroupCall(QString chatId, int media);
    QCoro::Task<void> acceptActiveCall();
    QCoro::Task<void> rejectActiveCall();
    QCoro::Task<void> hangupActiveCall();
    QCoro::Task<void> toggleCallMute();
    QCoro::Task<void> toggleCallCamera();
    QCoro::Task<void> switchCallCamera();
    // One "call.*" frame of the realtime channel: its type and the whole frame.
    void _onCallSignal(const QString &type, const QJsonObject &frame);
    // Ends the call of that session here; a call of another session that is current by then stays.
    QCoro::Task<void> _endLocalCall(QString sessionId);
    // "当前已有通话" when a call became current while a placed one was on its way (and that session is
    // called off), none otherwise.
    std::optional<QString> _placedCallOvertaken(const QString &sessionId);
    // Sign-out: the media goes and the call is forgotten, without telling the server.
    void _disposeActiveCall();
    QCoro::Task<void> _joinMediaAfterAccept(bool prejoin = false);
    // The suffix a hang-up posts for this call: "cancel", "hangup", "leave" or "end".
    static QString _hangupSuffix(const ActiveCall &call);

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
    // A person's avatar letters: the user's own initials (from the nickname, not from a remark), so
    // a person carries the same letters in every list and page; "?" for nobody known.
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
    // sentAt: the live message number when the request went out; by default no live message is newer.
    void _applyConversationList(const QJsonArray &entries, quint64 sentAt = std::numeric_limits<quint64>::max());
    QList<Chat> chats() const { return _session.chats.list; }
    // The conversations matching chatQuery: pinned first, then the newest last message first.
    QList<Chat> activeChats() const;
    std::optional<Chat> chatById(const QString &id) const;
    QString chatDisplayTitle(const Chat &chat) const;
    // A conversation's avatar letters: the initials of its own title.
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

    // ---- groups ----
    inline static const QString kGroupCreateFailed = QStringLiteral("建群失败");
    inline static const QString kGroupOperationFailed = QStringLiteral("操作失败");
    inline static const QString kNoSuchMember = QStringLiteral("成员不存在");
    inline static const QString kGroupNicknameTooLong = QStringLiteral("群昵称不能超过 32 个字");
    inline static const QString kOwnerMustTransfer = QStringLiteral("群主请先转让群主身份再退出");
    static constexpr int kMaxGroupNicknameLength = 32; // code points

    QCoro::Task<ChatOpenResult> createGroup(QString title, QList<QString> memberIds, QString description);
    QCoro::Task<std::optional<QString>> addGroupMembers(QString chatId, QList<QString> userIds);
    QCoro::Task<std::optional<QString>> removeGroupMember(QString chatId, QString userId);
    QCoro::Task<std::optional<QString>> toggleMemberMute(QString chatId, QString userId);
    QCoro::Task<std::optional<QString>> promoteToAdmin(QString chatId, QString userId);
    QCoro::Task<std::optional<QString>> demoteAdmin(QString chatId, QString userId);
    QCoro::Task<std::optional<QString>> setMemberGroupNickname(QString chatId, QString userId, QString nickname);
    QCoro::Task<std::optional<QString>> setGroupNickname(QString chatId, QString nickname);
    QCoro::Task<std::optional<QString>> transferOwnership(QString chatId, QString userId);
    QCoro::Task<std::optional<QString>> setGroupSetting(QString chatId,
        std::optional<bool> onlyAdminsCanInvite, std::optional<bool> onlyAdminsCanEditInfo);
    QCoro::Task<std::optional<QString>> setGroupMuteAll(QString chatId, bool muteAll);
    QCoro::Task<std::optional<QString>> updateGroupInfo(QString chatId, std::optional<QString> title,
        std::optional<QString> description);
    QCoro::Task<std::optional<QString>> dissolveGroup(QString chatId);
    QCoro::Task<std::optional<QString>> leaveGroup(QString chatId);
    bool canManageMembers(const QString &chatId, const QString &userId) const;
    bool canEditGroupInfo(const QString &chatId, const QString &userId) const;
    // `method` is "put", "delete" or anything else for POST.
    QCoro::Task<std::optional<QString>> _mutateGroup(QString path, QString method, std::optional<OrderedJsonObject> body);
    QCoro::Task<std::optional<QString>> _setMemberRole(QString chatId, QString userId, GroupMemberRole role);
    // Puts a conversation object the server answered with into the list (and its group, when the
    // answer carries one); throws JsonKindError before anything has changed.
    void _applyConversation(const QJsonObject &o);

    // ---- moments ----
    inline static const QString kMomentsRefreshFailed = QStringLiteral("刷新失败");
    inline static const QString kOlderMomentsFailed = QStringLiteral("无法加载更早的动态");
    inline static const QString kMomentImageUploadFailed = QStringLiteral("图片上传失败");
    inline static const QString kMomentsNetworkFailed = QStringLiteral("网络异常");
    // The server's page; a shorter page is the last one.
    static constexpr int kMomentPageSize = 50;

    QList<MomentPost> moments() const { return _session.moments.feed; }
    QList<MomentPost> myMoments() const { return _session.moments.ownMoments; }
    bool momentsAtEnd() const { return _session.moments.momentsAtEnd; }
    bool myMomentsAtEnd() const { return _session.moments.myMomentsAtEnd; }
    bool myMomentsLoaded() const { return _session.moments.myMomentsLoaded; }
    int momentsUnread() const { return _session.moments.momentsUnread; }
    bool viewingMoments() const { return _session.moments.viewingMoments; }
    QCoro::Task<void> refreshMoments();
    QCoro::Task<std::optional<QString>> pullRefreshMoments();
    QCoro::Task<void> markMomentsRead();
    QCoro::Task<PageResult> loadOlderMoments();
    QCoro::Task<std::optional<QString>> pullRefreshMyMoments();
    QCoro::Task<PageResult> loadOlderMyMoments();
    QCoro::Task<std::optional<QString>> publishMoment(QString text, QList<QByteArray> pictures,
        QList<QString> fileNames);
    QCoro::Task<std::optional<QString>> addMomentComment(QString postId, QString text,
        std::optional<QString> replyToUserId = std::nullopt);
    QCoro::Task<std::optional<QString>> deleteMomentComment(QString postId, QString commentId);
    QCoro::Task<std::optional<QString>> toggleMomentLike(QString postId);
    QCoro::Task<std::optional<QString>> deleteMoment(QString postId);
    QCoro::Task<MomentPageResult> _fetchMomentPage(QString before = QString());
    QCoro::Task<void> _refreshMyMomentsIfLoaded();
    // The "moments" frame: refresh, then mark read while the section is on screen.
    QCoro::Task<void> _onMomentsEvent();
    // Reads one page's posts, feeding the directory with the people they name; tells whether anyone
    // joined it, so that views rebuild names only then.
    QList<MomentPost> _momentPage(const QJsonValue &answer, bool *addedPeople = nullptr);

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
    // The connection is given up as dead and the usual reconnect takes over; nothing is sent on it.
    void _dropSilentSocket();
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

    // ---- calls ----
    // The call in progress has this session id and has not ended.
    bool _isCurrentCall(const QString &sessionId) const;
    QCoro::Task<void> _postCallAction(QString sessionId, QString suffix);
    void _setActiveCall(std::optional<ActiveCall> call);
    // The ended call goes after callDropDelay unless another call replaced it meanwhile.
    void _scheduleCallDrop(const QString &sessionId);

    // ---- messages ----
    QCoro::Task<std::optional<QString>> _sendMedia(QString chatId, QString localPath, QByteArray bytes,
                                                   QString fileName, int typeCode, QString uploadPath,
                                                   std::optional<qint64> size);
    QCoro::Task<std::optional<QString>> _postMessage(QString chatId, QJsonObject body, QString failure);
    // The newest page merged into the list; with `reportRead`, what it brings to the conversation on
    // screen is reported read.
    QCoro::Task<void> _fetchNewest(QString chatId, bool reportRead);
    // Whether the page holds a message from someone else that the list does not (hidden ones aside).
    bool _bringsIncoming(const QString &chatId, const QList<Message> &fetched) const;
    // The conversation on screen has been seen: no unread count, and the server is told.
    void _readOnScreen(const QString &chatId);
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
    // When the sync timer last ticked (or started), by the wall clock.
    QDateTime _lastTickAt;
    QWebSocket *_socketChannel = nullptr;
    QTimer *_reconnectTimer = nullptr;
    // Numbers every connection attempt; callbacks of an older attempt are ignored.
    int _socketGeneration = 0;
    bool _socketUp = false;
    std::function<void(const QString &)> _onIncomingCall;
    std::unique_ptr<CallMediaSession> _callMedia;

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
    // Sign-ins that joined the running one; they read `_authResult` once it has settled.
    async::Waiters _authJoined;
};
