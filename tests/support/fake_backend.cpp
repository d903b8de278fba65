/*
 * Answers the client's HTTP requests and socket frames from in-memory maps of accounts, tokens,
 * devices, sockets and conversations. The constructor hooks the object into a FakeServer and
 * installs the routes; a request then runs through _dispatch, which finds the first matching
 * route, authorizes the call if the route asks for it, and turns a thrown FakeFailure into an
 * error reply. Tokens tie the two channels together: a sign-in issues one, and the same token
 * later authorizes requests and admits a socket. Admitted sockets are recorded per user, which
 * gives presence, typing relays and pushes their targets. Handlers check their input before they
 * change state, so a refused request leaves the data as it was.
 */
#include "support/fake_backend.h"

#include "mobile/models/clock.h"
#include "support/fake_backend_wallet.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <algorithm>

namespace {

// Only 401, 403 and 404 go out as HTTP statuses of their own; every other failure code becomes
// 400, so a FakeFailure with code 409 would travel as HTTP 400.
int httpStatusFor(int code)
{
    return code == 401 || code == 403 || code == 404 ? code : 400;
}

// The text is twice as long as the byte count: 16 bytes give 32 hex digits. The count must be a
// multiple of 4, because the buffer starts uninitialized and is filled in whole 32-bit words.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

// A JSON text that names half of a surrogate pair: an escape of a high surrogate (backslash, "ud83d") not
// followed by one of a low surrogate, a low one without a high one before it, or the same raw in
// UTF-8 (bytes ED A0 to ED BF). Qt reads such an escape into a QString as it stands, so a route would
// store the broken character and every reader would show U+FFFD; a real server refuses it.
// Its warning starts with this text, which the tests' failure expression (TavroHelpers.cmake) holds,
// so every test whose client sends one fails.
constexpr const char *kUnpairedSurrogateWarning = "FakeBackend refused a body with an unpaired surrogate:";

// One pass over the raw bytes, before any JSON parsing, since a parsed QString no longer tells how
// the character was written. Each branch moves the index past what it has consumed, so no part of
// an escape is looked at twice.
bool hasUnpairedSurrogate(const QByteArray &body)
{
    const auto escapeAt = [&body](qsizetype at) -> int {
        if (at + 6 > body.size() || body.at(at) != '\\' || body.at(at + 1) != 'u')
            return -1;
        bool ok = false;
        const int unit = body.mid(at + 2, 4).toInt(&ok, 16);
        return ok ? unit : -1;
    };
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto byte = static_cast<unsigned char>(body.at(i));
        // In UTF-8 the lead byte ED covers U+D000 to U+DFFF; a second byte up to 9F stays below
        // the surrogates, and one from A0 on is a surrogate written raw.
        if (byte == 0xED && i + 1 < body.size() && static_cast<unsigned char>(body.at(i + 1)) >= 0xA0)
            return true;
        if (byte != '\\' || i + 1 >= body.size())
            continue;
        if (body.at(i + 1) != 'u') {
            ++i; // an escaped character, "\\" included
            continue;
        }
        const int unit = escapeAt(i);
        // A low half met here has no partner, because a valid pair is consumed whole further down
        // and its second escape is never reached on its own.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return true;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The partner must follow directly, six characters on. A missing or malformed escape
            // yields -1, which is below 0xDC00 and so counts as unpaired too.
            const int low = escapeAt(i + 6);
            if (low < 0xDC00 || low > 0xDFFF)
                return true;
            i += 11;
            continue;
        }
        // An ordinary escape has six characters: five here, one by the loop.
        i += 5;
    }
    return false;
}

} // namespace

QString FakeBackend::Call::query(const QString &key) const
{
    return formQueryValue(request.query, key);
}

// Read as the form-encoding servers the client talks to read a query: "+" is a blank, "%2B" a plus.
// QUrlQuery keeps "+" as it stands, which would make a search for two words find nothing.
QString FakeBackend::formQueryValue(const QString &encodedQuery, const QString &key)
{
    // The plus signs must be replaced before the percent decoding, or a decoded "%2B" would turn
    // into a blank as well: "a+b%2Bc" becomes "a b+c".
    const auto decode = [](QStringView part) {
        QByteArray raw = part.toUtf8();
        raw.replace('+', ' ');
        return QUrl::fromPercentEncoding(raw);
    };
    for (const QStringView pair : QStringView(encodedQuery).split(u'&')) {
        // A part without "=" is a name with an empty value, and the first part with the wanted
        // name wins. The caller gets an empty string both for an empty value and for a missing
        // key.
        const qsizetype eq = pair.indexOf(u'=');
        const QStringView name = eq < 0 ? pair : pair.left(eq);
        if (decode(name) == key)
            return eq < 0 ? QString() : decode(pair.mid(eq + 1));
    }
    return {};
}

FakeBackend::FakeBackend(FakeServer *server, QObject *parent)
    : QObject(parent)
    , _server(server)
{
    _callFeatures = QJsonObject{
        {QStringLiteral("group_voice_enabled"), true},
        {QStringLiteral("group_video_enabled"), true},
        {QStringLiteral("private_voice_enabled"), true},
        {QStringLiteral("private_video_enabled"), true},
    };
    _helpTitle = QStringLiteral("帮助中心");
    _helpContent = QStringLiteral("添加好友：在通讯录点击右上角的添加按钮，输入对方的 IM 号即可找到对方。\n\n"
                                  "发起群聊：在通讯录选择“新建群聊”，勾选好友并填写群名称。\n\n"
                                  "撤回消息：发送后 2 分钟内，在消息上点击右键选择“撤回”。\n\n"
                                  "账号安全：请在“我 > 修改密码”中定期更换密码，不要把验证码告诉任何人。\n\n"
                                  "如遇其他问题，请联系管理员。");

    // Both hooks and the three connections call back into this object for as long as the server
    // keeps them, which is why the destructor takes them out again.
    server->setDefaultHandler([this](const FakeRequest &r) { return _dispatch(r); });
    server->setAcceptHook([this](int id, const QUrlQuery &q) { return _acceptSocket(id, q); });
    connect(server, &FakeServer::socketConnected, this, &FakeBackend::_onSocketConnected);
    connect(server, &FakeServer::socketDisconnected, this, &FakeBackend::_onSocketDisconnected);
    connect(server, &FakeServer::textReceived, this, &FakeBackend::_onSocketText);

    // Installation order matters where two patterns could match one path, since _dispatch takes
    // the first hit in the list.
    _installAuthRoutes();
    _installAccountRoutes();
    _installUserRoutes();
    _installChatRoutes();
    _installMessageRoutes();
    _installUploadRoutes();
    _installCallRoutes();
    _installGroupRoutes();
    _installMomentRoutes();
    _money = std::make_unique<FakeMoney>(*this);
    _money->installRoutes();
}

FakeBackend::~FakeBackend()
{
    // The server may live on after this object. Its hooks hold a bare this pointer, so they are
    // emptied before the object is gone, and the signal connections are cut with them.
    if (_server) {
        _server->setDefaultHandler({});
        _server->setAcceptHook({});
        _server->disconnect(this);
    }
}

void FakeBackend::route(const QString &method, const QString &pattern, Handler handler, bool needsAuth)
{
    // The anchored pattern has to match the whole path, so "/api/v1/me" does not also catch
    // "/api/v1/me/settings". Groups in the pattern reach the handler as the call's captured texts.
    _routes.append(Route{method, QRegularExpression(QRegularExpression::anchoredPattern(pattern)),
        std::move(handler), needsAuth});
}

std::optional<FakeReply> FakeBackend::_dispatch(const FakeRequest &request)
{
    // Refused loudly: a test whose client sent it fails through its warning even where the test does
    // not look at the answer.
    if (!request.header("Content-Type").trimmed().toLower().startsWith("multipart/")
        && hasUnpairedSurrogate(request.body)) {
        qWarning().noquote() << kUnpairedSurrogateWarning << request.method << request.path;
        FakeReply reply = FakeReply::fail(400, QStringLiteral("请求含有无效字符"));
        reply.status = httpStatusFor(400);
        return reply;
    }
    for (const Route &r : std::as_const(_routes)) {
        if (r.method != request.method)
            continue;
        const QRegularExpressionMatch m = r.pattern.match(request.path);
        if (!m.hasMatch())
            continue;
        // The first captured text is the whole match, so it is dropped and only the pattern's
        // groups remain. The user id and the token stay empty on a route that needs no
        // authorization.
        Call call{request, m.capturedTexts().mid(1), {}, {}};
        // Authorization runs inside the same try block as the handler, so a bad token and a
        // refused input both end as a reply in the same form. Other exceptions are not caught
        // here.
        try {
            if (r.needsAuth)
                _authorize(call);
            return r.handler(call);
        } catch (const FakeFailure &f) {
            FakeReply reply = FakeReply::fail(f.code, f.message);
            reply.status = httpStatusFor(f.code);
            return reply;
        }
    }
    // An empty result means that no route fits both method and path, which the server can tell
    // from a route that answered with an error.
    return std::nullopt;
}

void FakeBackend::_authorize(Call &call) const
{
    QString header = QString::fromUtf8(call.request.header("Authorization")).trimmed();
    const QString prefix = QStringLiteral("Bearer ");
    const QString token
        = header.startsWith(prefix, Qt::CaseInsensitive) ? header.mid(prefix.size()).trimmed() : QString();
    // Retired tokens are looked up first, so that a client signed out elsewhere gets that reason
    // and not the general message about an expired sign-in.
    if (auto retired = _retiredTokens.find(token); !token.isEmpty() && retired != _retiredTokens.end())
        throw FakeFailure{retired->second, 401};
    auto it = _tokens.find(token);
    // A missing header, or one without the Bearer prefix, leaves the token empty and ends here.
    if (token.isEmpty() || it == _tokens.end())
        throw FakeFailure{QStringLiteral("登录已失效，请重新登录"), 401};
    call.userId = it->second;
    call.token = token;
}

QString FakeBackend::_issueToken(const QString &userId)
{
    // With single sessions on, a new sign-in ends the user's earlier ones before the new token
    // exists, so the new one cannot be caught by the clean-up.
    if (_singleSession) {
        // tokensOf returns its own list, which lets the loop erase from the token map while it
        // runs.
        const QStringList earlier = tokensOf(userId);
        for (const QString &t : earlier) {
            _tokens.erase(t);
            _retiredTokens[t] = QStringLiteral("账号已在其他设备登录");
            const QJsonObject kicked{{QStringLiteral("type"), QStringLiteral("kicked")},
                {QStringLiteral("message"), QStringLiteral("账号已在其他设备登录")}};
            // Only the sockets opened with the retired token get the frame, and they get it before
            // closeToken below ends them; after the close it could no longer be delivered.
            for (const auto &[id, entry] : _sockets) {
                if (entry.token == t) {
                    _server->pushTo(
                        id, QString::fromUtf8(QJsonDocument(kicked).toJson(QJsonDocument::Compact)));
                    // This push goes straight to the server and bypasses pushToUser, so it has to
                    // write its own log entry for framesSentTo to find it.
                    _frameLog.append({userId, kicked});
                }
            }
            _server->closeToken(t, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("kicked"));
        }
    }
    QString token;
    do {
        token = randomHex(32);
    } while (_tokens.count(token) != 0);
    _tokens[token] = userId;
    return token;
}

// --- passwords -----------------------------------------------------------------------------------------

// Even a fake keeps no password in the clear: the demo data and the tests only ever compare.
QByteArray FakeBackend::_hashPassword(const QByteArray &salt, const QString &password)
{
    return QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256);
}

void FakeBackend::_setPassword(FakeAccount &a, const QString &password)
{
    // Each change of password draws a new 16-byte salt, so two accounts with the same password
    // hold different hashes.
    a.passwordSalt = QByteArray::fromHex(randomHex(16).toLatin1());
    a.passwordHash = _hashPassword(a.passwordSalt, password);
}

bool FakeBackend::_checkPassword(const FakeAccount &a, const QString &password) const
{
    // An account without a stored hash matches no password, not even an empty one.
    return !a.passwordHash.isEmpty() && _hashPassword(a.passwordSalt, password) == a.passwordHash;
}

// --- ids and times -------------------------------------------------------------------------------------

QString FakeBackend::newObjectId()
{
    // Seconds first, as the server's own ids are, so that ids sort roughly by creation.
    const quint32 seconds = quint32(Clock::now().toSecsSinceEpoch());
    // Eight hex digits of seconds and sixteen random ones make an id of 24 characters. The padding
    // to eight keeps text order equal to time order; ids from the same second have no order among
    // themselves.
    return QStringLiteral("%1").arg(seconds, 8, 16, QLatin1Char('0')) + randomHex(8);
}

QString FakeBackend::isoTime(const QDateTime &t)
{
    return isotime::toUtcText(t);
}

// --- accounts ------------------------------------------------------------------------------------------

QString FakeBackend::addUser(const NewAccount &spec)
{
    // Duplicate usernames and phones are not checked here. The register route does that before it
    // calls this method, and other callers must pass distinct values themselves.
    FakeAccount a;
    a.id = QString::number(_nextUserId++);
    if (!spec.imNumber.isEmpty()) {
        a.imNumber = spec.imNumber;
    } else {
        const auto taken = [this](const QString &n) {
            return std::any_of(
                _accounts.begin(), _accounts.end(), [&n](const auto &e) { return e.second.imNumber == n; });
        };
        // The counter skips numbers that an earlier account got explicitly through its spec, so an
        // automatic number never repeats one already in use.
        while (taken(QString::number(_nextImNumber)))
            ++_nextImNumber;
        a.imNumber = QString::number(_nextImNumber++);
    }
    a.nickname = spec.nickname;
    a.username = spec.username.isEmpty() ? QStringLiteral("user") + a.id : spec.username;
    a.phone = spec.phone;
    a.avatarColor = spec.avatarColor;
    a.avatar = spec.avatar;
    a.bio = spec.bio;
    _setPassword(a, spec.password);
    // The id is copied first, because the account is moved into the map on the next line and must
    // not be read afterwards.
    const QString id = a.id;
    _accounts[id] = std::move(a);
    return id;
}

QString FakeBackend::signIn(const QString &userId)
{
    return _issueToken(userId);
}

// For use inside route handlers: the exception for an unknown id becomes a 404 reply in _dispatch.
// The lookup user() returns a null pointer instead, for callers that have nothing to catch it.
FakeAccount &FakeBackend::_account(const QString &id)
{
    auto it = _accounts.find(id);
    if (it == _accounts.end())
        throw FakeFailure{QStringLiteral("用户不存在"), 404};
    return it->second;
}

const FakeAccount *FakeBackend::user(const QString &id) const
{
    auto it = _accounts.find(id);
    return it == _accounts.end() ? nullptr : &it->second;
}

std::optional<QString> FakeBackend::userIdByUsername(const QString &username) const
{
    for (const auto &[id, a] : _accounts) {
        if (a.username.compare(username, Qt::CaseInsensitive) == 0)
            return id;
    }
    return std::nullopt;
}

QList<QString> FakeBackend::userIds() const
{
    QList<QString> out;
    for (const auto &[id, a] : _accounts)
        out.append(id);
    return out;
}

QStringList FakeBackend::tokensOf(const QString &userId) const
{
    QStringList out;
    for (const auto &[token, id] : _tokens) {
        if (id == userId)
            out.append(token);
    }
    return out;
}

QStringList FakeBackend::devicesOf(const QString &userId) const
{
    QStringList out;
    for (const auto &[token, id] : _devices) {
        if (id == userId)
            out.append(token);
    }
    return out;
}

QJsonObject FakeBackend::profileJson(const QString &userId) const
{
    const FakeAccount *a = user(userId);
    // An unknown user gives an empty object and no failure.
    if (!a)
        return {};
    QJsonObject o{
        {QStringLiteral("id"), a->id},
        {QStringLiteral("im_number"), a->imNumber},
        {QStringLiteral("nickname"), a->nickname},
        {QStringLiteral("username"), a->username},
        {QStringLiteral("avatar_color"), a->avatarColor},
        {QStringLiteral("avatar"), a->avatar},
        {QStringLiteral("bio"), a->bio},
        {QStringLiteral("phone"), a->phone},
    };
    // The time of the last visit is left out while the user is online and also as long as none has
    // been recorded, so readers must expect the field to be absent.
    if (a->lastSeen.isValid() && !isOnline(userId))
        o.insert(QStringLiteral("last_seen_at"), isoTime(a->lastSeen));
    return o;
}

void FakeBackend::kick(const QString &userId, const QString &message)
{
    QJsonObject frame{{QStringLiteral("type"), QStringLiteral("kicked")}};
    if (!message.isEmpty())
        frame.insert(QStringLiteral("message"), message);
    // The order counts: the frame needs open sockets, so it goes first. The tokens are retired
    // before the sockets close, so that a client reconnecting at once is refused as kicked.
    pushToUser(userId, frame);
    for (const QString &t : tokensOf(userId)) {
        _tokens.erase(t);
        _retiredTokens[t] = QStringLiteral("账号已在其他设备登录");
    }
    for (int id : socketsOf(userId))
        _server->closeSocket(id, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("kicked"));
}

void FakeBackend::dropAllSockets()
{
    // Tokens stay valid here, unlike in kick, so clients can reconnect with the ones they hold.
    _server->closeAll(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("server restart"));
}

void FakeBackend::setHelpPage(const QString &title, const QString &content)
{
    _helpTitle = title;
    _helpContent = content;
}

std::optional<QByteArray> FakeBackend::uploaded(const QString &url) const
{
    // The empty result marks an unknown address, which differs from an upload that exists with no
    // bytes.
    auto it = _uploads.find(url);
    if (it == _uploads.end())
        return std::nullopt;
    return it->second.bytes;
}

// --- sockets -------------------------------------------------------------------------------------------

std::optional<FakeServer::CloseAction> FakeBackend::_acceptSocket(int socketId, const QUrlQuery &query)
{
    // The query is taken fully encoded because formQueryValue does the decoding itself; decoding
    // twice would damage a token that contains a percent sign.
    const QString token = formQueryValue(query.query(QUrl::FullyEncoded), QStringLiteral("token"));
    if (auto retired = _retiredTokens.find(token); !token.isEmpty() && retired != _retiredTokens.end())
        return FakeServer::CloseAction{QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("kicked")};
    auto it = _tokens.find(token);
    if (token.isEmpty() || it == _tokens.end())
        return FakeServer::CloseAction{
            QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unauthorized")};
    // The refusals are counted down per user, and only for valid tokens. With a count of 2, the
    // next two attempts are closed as busy and the third is admitted.
    if (auto refusal = _refusals.find(it->second); refusal != _refusals.end() && refusal->second > 0) {
        --refusal->second;
        return FakeServer::CloseAction{QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("busy")};
    }
    // The entry is made at the accept step so that the connected and text handlers find the user
    // by socket id. An empty result admits the socket.
    _sockets[socketId] = SocketEntry{it->second, token};
    return std::nullopt;
}

void FakeBackend::_onSocketConnected(int socketId)
{
    auto it = _sockets.find(socketId);
    // A socket that was refused has no entry, so it causes no presence change.
    if (it == _sockets.end())
        return;
    // Contacts hear of a user only at the first open socket; a second device of the same user
    // makes the count 2 and stays silent.
    if (socketsOf(it->second.userId).size() == 1)
        _announcePresence(it->second.userId, true);
}

void FakeBackend::_onSocketDisconnected(int socketId)
{
    auto it = _sockets.find(socketId);
    if (it == _sockets.end())
        return;
    const QString userId = it->second.userId;
    // The entry must go before the count, or the closing socket could still count as one that
    // keeps the user online. The user id is copied beforehand because the iterator is invalid from
    // here on.
    _sockets.erase(it);
    if (socketsOf(userId).isEmpty()) {
        if (auto a = _accounts.find(userId); a != _accounts.end())
            a->second.lastSeen = Clock::now();
        _announcePresence(userId, false);
    }
}

void FakeBackend::_announcePresence(const QString &userId, bool online)
{
    const QJsonObject frame{{QStringLiteral("type"), QStringLiteral("presence")},
        {QStringLiteral("user_id"), userId}, {QStringLiteral("online"), online}};
    for (const QString &other : _contactsOf(userId))
        pushToUser(other, frame);
}

void FakeBackend::_onSocketText(int socketId, const QString &text)
{
    auto it = _sockets.find(socketId);
    if (it == _sockets.end())
        return;
    const QString userId = it->second.userId;
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    // Typing reports are the only frames acted on. Text that is not a JSON object parses to an
    // empty one and is dropped here as well.
    if (frame.value(QStringLiteral("type")).toString() != QStringLiteral("typing"))
        return;
    // Going through QVariant accepts an id sent as a number as well as one sent as text; a direct
    // toString() would give an empty string for a number.
    const QString conversationId = frame.value(QStringLiteral("conversation_id")).toVariant().toString();
    auto c = _conversations.find(conversationId);
    if (c == _conversations.end() || c->second.members.count(userId) == 0)
        return;
    // The frame is built anew with the user id known from the socket, so a client cannot report
    // typing in another user's name. The sender is left out with all of their devices.
    pushToMembers(conversationId,
        QJsonObject{{QStringLiteral("type"), QStringLiteral("typing")},
            {QStringLiteral("conversation_id"), conversationId}, {QStringLiteral("user_id"), userId},
            {QStringLiteral("typing"), frame.value(QStringLiteral("typing")).toBool()}},
        userId);
}

bool FakeBackend::isOnline(const QString &userId) const
{
    // Users listed as always online count as such without a socket, but a push still reaches only
    // real sockets.
    return _alwaysOnline.contains(userId) || !socketsOf(userId).isEmpty();
}

QList<int> FakeBackend::socketsOf(const QString &userId) const
{
    QList<int> out;
    // Recorded sockets are checked against the server's open ones, since an entry stays in the map
    // until its disconnect signal is handled.
    const QList<int> open = _server->sockets();
    for (const auto &[id, entry] : _sockets) {
        if (entry.userId == userId && open.contains(id))
            out.append(id);
    }
    return out;
}

void FakeBackend::pushToUser(const QString &userId, const QJsonObject &frame, int exceptSocket)
{
    // A devserver may run for days: the log keeps the recent past only.
    constexpr qsizetype kFrameLogLimit = 50000;
    // At 50000 entries the oldest 10000 go in one step, so the costly shift happens once in 10000
    // pushes and not at each one.
    if (_frameLog.size() >= kFrameLogLimit)
        _frameLog.remove(0, kFrameLogLimit / 5);
    // The log entry is made even if the user has no open socket or the only one is excepted, so
    // framesSentTo shows what was addressed to a user and not what arrived.
    _frameLog.append({userId, frame});
    const QString text = QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    for (int id : socketsOf(userId)) {
        if (id != exceptSocket)
            _server->pushTo(id, text);
    }
}

void FakeBackend::pushToMembers(
    const QString &conversationId, const QJsonObject &frame, const QString &exceptUserId)
{
    auto c = _conversations.find(conversationId);
    if (c == _conversations.end())
        return;
    // Each member gets a push and a log entry of their own; an unknown conversation has already
    // returned without effect.
    for (const QString &member : c->second.memberIds) {
        if (member != exceptUserId)
            pushToUser(member, frame);
    }
}

QList<QJsonObject> FakeBackend::framesSentTo(const QString &userId) const
{
    QList<QJsonObject> out;
    for (const auto &[id, frame] : _frameLog) {
        if (id == userId)
            out.append(frame);
    }
    return out;
}

// --- sign-in -------------------------------------------------------------------------------------------

namespace {

const QRegularExpression &usernamePattern()
{
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z0-9_]{3,20}$"));
    return re;
}

const QRegularExpression &phonePattern()
{
    static const QRegularExpression re(QStringLiteral("^1\\d{10}$"));
    return re;
}

// Lets a phone number typed with separators match the stored one: "100-0000 0000" becomes
// "10000000000".
QString digitsOnly(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c.isDigit())
            out.append(c);
    }
    return out;
}

} // namespace

void FakeBackend::_installAuthRoutes()
{
    // The handlers capture this helper by copy, because they run long after this function has
    // returned.
    const auto answer = [this](const QString &userId) {
        const QString token = _issueToken(userId);
        return FakeReply::ok(
            QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("user"), profileJson(userId)}});
    };

    route(
        QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
        [this, answer](Call &call) {
            const QJsonObject b = call.body();
            const QString account = b.value(QStringLiteral("account")).toString().trimmed();
            const QString password = b.value(QStringLiteral("password")).toString();
            if (account.isEmpty() || password.isEmpty())
                throw FakeFailure{QStringLiteral("请输入账号和密码")};
            const QString phone = digitsOnly(account);
            for (const auto &[id, a] : _accounts) {
                // The account field may hold a username in any letter case or a phone number. The
                // digits-only form counts only at exactly 11 digits, so a name with a few digits
                // in it is not taken for a phone.
                const bool named = a.username.compare(account, Qt::CaseInsensitive) == 0
                    || (!a.phone.isEmpty()
                        && (a.phone == account || (phone.size() == 11 && a.phone == phone)));
                // A wrong password does not end the search: a username may consist of 11 digits
                // and equal another account's phone, so a later account can still match.
                if (named && _checkPassword(a, password))
                    return answer(id);
            }
            // An unknown account and a wrong password give the same answer.
            throw FakeFailure{QStringLiteral("账号或密码错误")};
        },
        false);

    route(
        QStringLiteral("POST"), QStringLiteral("/api/v1/auth/register"),
        [this, answer](Call &call) {
            const QJsonObject b = call.body();
            const QString name = b.value(QStringLiteral("name")).toString().trimmed();
            const QString username = b.value(QStringLiteral("username")).toString().trimmed();
            const QString phone = b.value(QStringLiteral("phone")).toString().trimmed();
            const QString password = b.value(QStringLiteral("password")).toString();
            const QString invite = b.value(QStringLiteral("invite_code")).toString().trimmed();
            if (name.isEmpty())
                throw FakeFailure{QStringLiteral("请输入昵称")};
            if (!usernamePattern().match(username).hasMatch())
                throw FakeFailure{QStringLiteral("用户名 3-20 位字母数字下划线")};
            if (!phonePattern().match(phone).hasMatch())
                throw FakeFailure{QStringLiteral("请输入有效手机号")};
            if (password.size() < 6)
                throw FakeFailure{QStringLiteral("密码至少 6 位")};
            // One pass over the accounts finds both a clash and the inviter. The invite code is
            // the im number of an existing account, and an empty code never matches, so
            // registration always needs one.
            QString inviterId;
            for (const auto &[id, a] : _accounts) {
                if (a.username.compare(username, Qt::CaseInsensitive) == 0)
                    throw FakeFailure{QStringLiteral("用户名已被注册")};
                if (a.phone == phone)
                    throw FakeFailure{QStringLiteral("手机号已被注册")};
                if (!invite.isEmpty() && a.imNumber == invite)
                    inviterId = id;
            }
            if (inviterId.isEmpty())
                throw FakeFailure{QStringLiteral("邀请码无效")};
            NewAccount spec;
            spec.nickname = name;
            spec.username = username;
            spec.phone = phone;
            spec.password = password;
            const QString id = addUser(spec);
            // The inviter is the newcomer's first contact, so a fresh account starts with someone to talk to.
            makeFriends(inviterId, id);
            _pushFriends(inviterId);
            return answer(id);
        },
        false);
}

// --- own account ---------------------------------------------------------------------------------------

void FakeBackend::_installAccountRoutes()
{
    const QString get = QStringLiteral("GET");
    const QString put = QStringLiteral("PUT");
    const QString post = QStringLiteral("POST");

    route(get, QStringLiteral("/api/v1/me"),
        [this](Call &call) { return FakeReply::ok(profileJson(call.userId)); });

    route(put, QStringLiteral("/api/v1/me"), [this](Call &call) {
        FakeAccount &a = _account(call.userId);
        const QJsonObject b = call.body();
        // A missing field, or one that is not text, falls back to the stored value, so a client
        // may send only what changes. An empty nickname sent on purpose is refused.
        const QString nickname = b.value(QStringLiteral("nickname")).toString(a.nickname).trimmed();
        if (nickname.isEmpty())
            throw FakeFailure{QStringLiteral("昵称不能为空")};
        const QString phone = b.value(QStringLiteral("phone")).toString(a.phone).trimmed();
        if (!phonePattern().match(phone).hasMatch())
            throw FakeFailure{QStringLiteral("请输入有效手机号")};
        for (const auto &[id, other] : _accounts) {
            // The user's own account is skipped, or saving an unchanged phone would clash with
            // itself.
            if (id != a.id && other.phone == phone)
                throw FakeFailure{QStringLiteral("手机号已被使用")};
        }
        // Nothing is written before this point, so a refusal above cannot leave a half-changed
        // profile.
        a.nickname = nickname;
        a.phone = phone;
        a.bio = b.value(QStringLiteral("bio")).toString(a.bio).trimmed();
        a.avatar = b.value(QStringLiteral("avatar")).toString(a.avatar);
        a.avatarColor = b.value(QStringLiteral("avatar_color")).toString(a.avatarColor);
        // The frame carries its type alone, not the new data or whose profile it is; contacts have
        // to fetch what they show again.
        const QJsonObject frame{{QStringLiteral("type"), QStringLiteral("profile")}};
        for (const QString &other : _contactsOf(a.id))
            pushToUser(other, frame);
        return FakeReply::ok(profileJson(a.id));
    });

    const auto settingsJson = [](const FakeAccount &a) {
        return QJsonObject{{QStringLiteral("theme_mode"), a.themeMode},
            {QStringLiteral("notifications_enabled"), a.notificationsEnabled},
            {QStringLiteral("read_receipts_enabled"), a.readReceiptsEnabled}};
    };
    route(get, QStringLiteral("/api/v1/me/settings"),
        [this, settingsJson](Call &call) { return FakeReply::ok(settingsJson(_account(call.userId))); });
    route(put, QStringLiteral("/api/v1/me/settings"), [this, settingsJson](Call &call) {
        FakeAccount &a = _account(call.userId);
        const QJsonObject b = call.body();
        if (b.contains(QStringLiteral("theme_mode"))) {
            // The default of -1 makes a value that is not a whole number fail the same range check
            // as one outside 0 to 2. This is the only check that can refuse, and it runs before
            // any setting is changed.
            const int mode = b.value(QStringLiteral("theme_mode")).toInt(-1);
            if (mode < 0 || mode > 2)
                throw FakeFailure{QStringLiteral("主题设置无效")};
            a.themeMode = mode;
        }
        // A value that is missing or not a boolean leaves the setting alone without an error.
        if (b.value(QStringLiteral("notifications_enabled")).isBool())
            a.notificationsEnabled = b.value(QStringLiteral("notifications_enabled")).toBool();
        if (b.value(QStringLiteral("read_receipts_enabled")).isBool())
            a.readReceiptsEnabled = b.value(QStringLiteral("read_receipts_enabled")).toBool();
        return FakeReply::ok(settingsJson(a));
    });

    route(put, QStringLiteral("/api/v1/me/password"), [this](Call &call) {
        FakeAccount &a = _account(call.userId);
        const QJsonObject b = call.body();
        if (!_checkPassword(a, b.value(QStringLiteral("old_password")).toString()))
            throw FakeFailure{QStringLiteral("原密码错误")};
        const QString next = b.value(QStringLiteral("new_password")).toString();
        if (next.size() < 6)
            throw FakeFailure{QStringLiteral("新密码至少 6 位")};
        // The user's tokens are untouched, so all sessions stay signed in after the change.
        _setPassword(a, next);
        return FakeReply::ok();
    });

    route(get, QStringLiteral("/api/v1/im/credentials"),
        [this](Call &) { return FakeReply::ok(_credentials); });
    route(get, QStringLiteral("/api/v1/call-features"),
        [this](Call &) { return FakeReply::ok(_callFeatures); });
    // The texts are read at each request, so a later setHelpPage shows in the next answer without
    // a new route.
    route(get, QStringLiteral("/api/v1/pages/help"), [this](Call &) {
        return FakeReply::ok(
            QJsonObject{{QStringLiteral("title"), _helpTitle}, {QStringLiteral("content"), _helpContent}});
    });

    route(post, QStringLiteral("/api/v1/devices"), [this](Call &call) {
        const QString token = call.body().value(QStringLiteral("token")).toString().trimmed();
        if (token.isEmpty())
            throw FakeFailure{QStringLiteral("缺少设备令牌")};
        // A device token belongs to one user at a time: when a second user registers the same
        // device, the entry passes to them and the first user loses it.
        _devices[token] = call.userId;
        return FakeReply::ok();
    });
    route(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices"), [this](Call &call) {
        const QString token = call.query(QStringLiteral("token"));
        // Only the owner's entry is erased, so a late sign-out by an earlier user does not remove
        // a device that has since passed to someone else. The reply is a success either way, which
        // lets a client repeat the call.
        if (auto it = _devices.find(token); it != _devices.end() && it->second == call.userId)
            _devices.erase(it);
        return FakeReply::ok();
    });
}
