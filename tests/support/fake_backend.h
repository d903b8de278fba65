#pragma once

#include "support/fake_backend_calls.h"
#include "support/fake_backend_moments.h"
#include "support/fake_server.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// A refusal inside a route, answered as the envelope {"code": code, "message": message}.
struct FakeFailure {
    QString message;
    int code = 400;
};

// What a test or the demo seed gives to create an account. Every member has an initializer, so a
// designated initializer may name any subset without warnings. Empty fields take generated values
// (IM number, username) or plain defaults.
struct NewAccount {
    QString nickname{};
    QString username{};
    QString password = QStringLiteral("123456");
    QString phone{};
    QString imNumber{}; // 8 digits; the next free number when empty
    QString avatarColor = QStringLiteral("#3390EC");
    QString avatar{};
    QString bio{};
};

struct FakeAccount {
    QString id; // decimal text
    QString imNumber;
    QString nickname;
    QString username;
    QString phone;
    QString avatarColor;
    QString avatar;
    QString bio;
    QDateTime lastSeen; // invalid until the first socket of the account closes
    int themeMode = 1;
    bool notificationsEnabled = true;
    bool readReceiptsEnabled = true;
    QByteArray passwordSalt;
    QByteArray passwordHash;
};

struct FakeMessage {
    QString id; // 24 hexadecimal characters
    QString conversationId;
    QString senderId;
    QString content;
    int type = 1; // 1 text, 2 image, 3 voice, 4 file, 5 sticker, 6 red packet
    QString fileName;
    std::optional<qint64> fileSize;
    QString replyToId;
    QString clientMsgId;
    QDateTime createdAt;
    qint64 seq = 0; // server order, across all conversations
    bool recalled = false;
    bool deletedForEveryone = false;
    QSet<QString> deletedFor; // user ids that deleted it for themselves
    QJsonObject extra; // further wire keys a family attaches (e.g. "red_packet")
};

// One member's own view of a conversation.
struct FakeMemberState {
    bool pinned = false;
    bool muted = false;
    bool archived = false;
    bool hidden = false; // deleted from the member's list until the next message
    qint64 readSeq = 0; // the newest message the member has read
    qint64 clearedSeq = 0; // messages up to this one are cleared for the member
    int role = 3; // groups: 1 owner, 2 admin, 3 member
    QString groupNickname;
    bool groupMuted = false;
};

struct FakeConversation {
    QString id;
    int type = 1; // 1 private, 2 group
    QString title; // groups only; a private conversation is titled by its peer
    QString avatarColor = QStringLiteral("#3390EC");
    QString description;
    QString ownerId;
    bool muteAll = false;
    bool onlyAdminsCanInvite = false;
    bool onlyAdminsCanEditInfo = false;
    QStringList memberIds; // in joining order
    std::map<QString, FakeMemberState> members;
    QList<FakeMessage> messages; // ascending by seq
    QDateTime createdAt;
};

// Extra fields of a seeded message (designated initializers welcome, as above).
struct SeededMessageFields {
    int type = 1;
    QString fileName{};
    std::optional<qint64> fileSize{};
    QString replyToId{};
    QString clientMsgId{};
    QDateTime createdAt{}; // now when invalid
};

class FakeMoney; // support/fake_backend_wallet.h

// A stateful in-memory server on top of a FakeServer: accounts, sign-in tokens, friends, presence,
// conversations, messages, uploads and the WebSocket frames that follow each change. It answers through
// the server's default handler, so routes scripted on the FakeServer still win over it.
//
// Routes are grouped by family, each family in its own file (fake_backend_<family>.cpp) with one
// `_install...Routes()` that the constructor calls.
class FakeBackend : public QObject {
    Q_OBJECT
public:
    // One request as a route sees it: the regex captures of the path and, on authorised routes, the
    // signed-in user.
    struct Call {
        const FakeRequest &request;
        QStringList args;
        QString userId;
        QString token;
        QJsonObject body() const { return request.jsonObject(); }
        QString query(const QString &key) const;
    };
    using Handler = std::function<FakeReply(Call &)>;

    // The value of `key` in a percent-encoded query, decoded as a form-encoding server does; empty
    // when the key is absent.
    static QString formQueryValue(const QString &encodedQuery, const QString &key);

    explicit FakeBackend(FakeServer *server, QObject *parent = nullptr);
    ~FakeBackend() override;

    FakeServer *server() const { return _server; }
    // The wallet, payout accounts and red packets, with their own seeding and inspection.
    FakeMoney &money() const { return *_money; }

    // `pattern` is matched against the whole path; its captures become Call::args. Routes that need
    // auth refuse a missing, unknown or replaced bearer token before the handler runs.
    void route(const QString &method, const QString &pattern, Handler handler, bool needsAuth = true);

    // --- seeding -------------------------------------------------------------------------------------
    QString addUser(const NewAccount &spec); // returns the new id
    QString signIn(const QString &userId); // a fresh token, as a sign-in gives
    void makeFriends(const QString &a, const QString &b);
    void setRemark(const QString &ownerId, const QString &friendId, const QString &remark);
    void blockUser(const QString &byId, const QString &whomId);
    // Presence without a socket, for demo people: online until turned off, or last seen at a time.
    void setAlwaysOnline(const QString &userId, bool on);
    void setLastSeen(const QString &userId, const QDateTime &at);
    QString createPrivateChat(const QString &a, const QString &b); // visible to both; reuses an existing one
    QString createGroup(const QString &ownerId, const QString &title, const QStringList &memberIds);
    // Posts as a send does (frames included); returns the message id.
    QString postMessageAs(const QString &senderId, const QString &conversationId, const QString &content,
        const SeededMessageFields &spec = {});
    void markRead(const QString &userId, const QString &conversationId);
    // The member's own flags and group role of a conversation, to seed or change directly; null when
    // the user is no member.
    FakeMemberState *memberState(const QString &conversationId, const QString &userId);
    // Stores bytes as an upload would and returns their "/uploads/..." address.
    QString storeUpload(const QString &fileName, const QByteArray &bytes, bool image);
    // Removes a conversation for everyone and tells its members with "conversation_removed".
    void removeConversation(const QString &conversationId);

    // --- calls (fake_backend_calls.cpp) --------------------------------------------------------------
    // Places a call as the caller's request would (checks, invitation frames and ring timer included);
    // returns the session id and throws FakeFailure as the route would refuse.
    QString placeCall(const QString &callerId, const QString &peerId, int media = 1,
        const QString &conversationRef = {});
    QString placeGroupCall(const QString &callerId, const QString &conversationId, int media = 1);
    const FakeCallSession *callSession(const QString &sessionId) const;
    QList<FakeCallRecord> callHistoryOf(const QString &userId) const; // newest first
    void addCallRecord(FakeCallRecord record); // an empty id takes the next one
    // Extra fields of every call credentials answer (e.g. "url" and "token" for a media server).
    void setCallCredentials(const QJsonObject &fields);
    void setRingTimeout(std::chrono::milliseconds timeout);
    // What the ring timer does when it fires: a call still ringing times out.
    void expireRing(const QString &sessionId);

    // --- groups and moments (fake_backend_groups.cpp, fake_backend_moments.cpp) ------------------------
    void setGroupInfo(const QString &conversationId, const QString &description, bool muteAll = false,
        bool onlyAdminsCanInvite = false, bool onlyAdminsCanEditInfo = false);
    QString addMoment(const QString &authorId, const NewMoment &spec = {}); // returns the post id
    void likeMoment(const QString &postId, const QString &userId); // likes or unlikes, as the route
    QString commentMoment(const QString &postId, const QString &userId, const QString &content,
        const QString &replyToUserId = {});
    const FakeMoment *moment(const QString &postId) const;
    int momentsUnreadOf(const QString &userId) const;
    void markMomentsReadUpTo(const QString &userId, const QString &postId);

    // --- own account (fake_backend_account.cpp) ------------------------------------------------------
    static const QString kDemoHelpTitle;
    // A help page with markup, entities, a remote picture and an escaped tag, as real ones come.
    static QString demoHelpContent();
    // Sets the demo help page and adds an account that `userId` has blocked; returns that account's id.
    QString seedAccountDemo(const QString &userId);

    // --- control -------------------------------------------------------------------------------------
    // Sends "kicked" to every socket of the user, closes them and retires the user's tokens, whose
    // later requests answer "账号已在其他设备登录".
    void kick(const QString &userId, const QString &message = {});
    void dropAllSockets(); // tokens stay valid, so clients reconnect
    // The user's next `count` sockets are closed right after the upgrade, as a busy server does.
    void refuseSockets(const QString &userId, int count) { _refusals[userId] += count; }
    // When on, a sign-in retires the account's earlier tokens (and kicks their sockets).
    void setSingleSession(bool on) { _singleSession = on; }
    void setCredentials(const QJsonObject &credentials) { _credentials = credentials; }
    void setCallFeatures(const QJsonObject &features) { _callFeatures = features; }
    void setHelpPage(const QString &title, const QString &content);
    // Zero or less lets a sender recall at any age.
    void setRecallWindow(std::chrono::seconds window) { _recallWindow = window; }

    // --- inspection ----------------------------------------------------------------------------------
    const FakeAccount *user(const QString &id) const;
    std::optional<QString> userIdByUsername(const QString &username) const;
    QList<QString> userIds() const;
    const FakeConversation *conversation(const QString &id) const;
    std::optional<FakeMessage> message(const QString &conversationId, const QString &messageId) const;
    QStringList conversationsOf(const QString &userId) const; // listed ones, newest activity first
    std::optional<QString> privateChatBetween(const QString &a, const QString &b) const;
    QStringList friendsOf(const QString &userId) const; // as the user's friend list shows them
    QStringList blockedBy(const QString &userId) const;
    QString remarkOf(const QString &ownerId, const QString &friendId) const;
    bool isOnline(const QString &userId) const;
    QList<int> socketsOf(const QString &userId) const;
    QStringList tokensOf(const QString &userId) const;
    QStringList devicesOf(const QString &userId) const;
    std::optional<QByteArray> uploaded(const QString &url) const;
    // Every frame the backend pushed to the user's sockets, oldest first (one entry per frame, not per
    // socket).
    QList<QJsonObject> framesSentTo(const QString &userId) const;
    void clearFrameLog() { _frameLog.clear(); }

    // --- wire helpers shared by the families ---------------------------------------------------------
    QJsonObject profileJson(const QString &userId) const;
    QJsonObject friendJson(const QString &viewerId, const QString &userId) const;
    QJsonObject conversationJson(const QString &conversationId, const QString &viewerId) const;
    QJsonObject messageJson(const FakeMessage &message, const QString &viewerId) const;
    void pushToUser(const QString &userId, const QJsonObject &frame, int exceptSocket = -1);
    void pushToMembers(
        const QString &conversationId, const QJsonObject &frame, const QString &exceptUserId = {});
    static QString newObjectId();
    static QString isoTime(const QDateTime &t);

private:
    friend class FakeMoney;
    std::unique_ptr<FakeMoney> _money;

    struct Route {
        QString method;
        QRegularExpression pattern;
        Handler handler;
        bool needsAuth = true;
    };
    struct SocketEntry {
        QString userId;
        QString token;
    };
    struct Upload {
        QByteArray bytes;
        QString fileName;
    };

    std::optional<FakeReply> _dispatch(const FakeRequest &request);
    void _authorize(Call &call) const;
    QString _issueToken(const QString &userId);
    std::optional<FakeServer::CloseAction> _acceptSocket(int socketId, const QUrlQuery &query);
    void _onSocketConnected(int socketId);
    void _onSocketDisconnected(int socketId);
    void _onSocketText(int socketId, const QString &text);
    void _announcePresence(const QString &userId, bool online);

    // Families.
    void _installAuthRoutes();
    void _installAccountRoutes();
    void _installUserRoutes();
    void _installChatRoutes();
    void _installMessageRoutes();
    void _installUploadRoutes();
    void _installCallRoutes();
    void _installGroupRoutes();
    void _installMomentRoutes();

    // Shared rules.
    FakeAccount &_account(const QString &id); // throws FakeFailure("用户不存在")
    FakeConversation &_memberConversation(const QString &conversationId, const QString &userId);
    QStringList _contactsOf(const QString &userId) const; // friends and co-members, without the user
    bool _isFriend(const QString &a, const QString &b) const;
    bool _blocked(const QString &byId, const QString &whomId) const;
    bool _visibleTo(const FakeConversation &c, const FakeMessage &m, const QString &viewerId) const;
    int _unreadFor(const FakeConversation &c, const QString &viewerId) const;
    QDateTime _lastActivity(const FakeConversation &c, const QString &viewerId) const;
    FakeMessage &_appendMessage(FakeConversation &c, FakeMessage message);
    QJsonObject _replyJson(
        const FakeConversation &c, const QString &replyToId, const QString &viewerId) const;
    void _pushFriends(const QString &userId);
    static QByteArray _hashPassword(const QByteArray &salt, const QString &password);
    void _setPassword(FakeAccount &a, const QString &password);
    bool _checkPassword(const FakeAccount &a, const QString &password) const;

    QPointer<FakeServer> _server;
    QList<Route> _routes;
    std::map<QString, FakeAccount> _accounts;
    QSet<QString> _alwaysOnline;
    qint64 _nextUserId = 1001;
    qint64 _nextImNumber = 10000001;
    std::map<QString, QString> _tokens; // token -> user id
    std::map<QString, QString> _retiredTokens; // token -> the text its requests are refused with
    std::map<int, SocketEntry> _sockets;
    QSet<QString> _friendPairs; // "a|b" with a < b by number
    std::map<QString, QSet<QString>> _blocks; // blocker -> blocked
    std::map<QString, std::map<QString, QString>> _remarks; // owner -> friend -> remark
    std::map<QString, FakeConversation> _conversations;
    qint64 _nextSeq = 1;
    std::map<QString, QString> _devices; // device token -> user id
    std::map<QString, Upload> _uploads; // url -> bytes
    QList<QPair<QString, QJsonObject>> _frameLog;
    bool _singleSession = false;
    std::map<QString, int> _refusals; // user id -> sockets still to refuse
    QJsonObject _credentials{{QStringLiteral("provider"), QStringLiteral("local")}};
    QJsonObject _callFeatures;
    QString _helpTitle;
    QString _helpContent;
    std::chrono::seconds _recallWindow{120};
    std::unique_ptr<FakeCallBook> _callBook = std::make_unique<FakeCallBook>();
    std::unique_ptr<FakeMomentBook> _momentBook = std::make_unique<FakeMomentBook>();
    // The group rules: the owner by ownerId, anyone else by the role of the member entry.
    int _groupRole(const FakeConversation &c, const QString &userId) const;
    // Who sees the user's posts: the user and the user's friends.
    bool _seesMomentsOf(const QString &viewerId, const QString &authorId) const;
    QJsonObject _momentJson(const FakeMoment &post) const;
    FakeCallSession &_callOf(const QString &sessionId, const QString &userId);
    QString _openCall(FakeCallSession session);
    void _sendCallFrame(const FakeCallSession &s, const QString &type, const QJsonObject &extra = {});
    void _endCall(FakeCallSession &s, const QString &frameType, const QJsonObject &extra = {});
    bool _inCall(const QString &userId) const;
};
