#include "mobile/core/api/async.h"
#include "mobile/models/json_reader.h"
#include "mobile/core/api/api_path.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace {

// Ids travel as whatever JSON value the server put there; absent means empty.
QString frameId(const QJsonObject &frame, QLatin1StringView key)
{
    return json::anyText(frame, key, QString());
}

bool isCallSignal(const QString &type)
{
    static const QSet<QString> kCallTypes{
        QStringLiteral("call.invite"),
        QStringLiteral("call.accept"),
        QStringLiteral("call.reject"),
        QStringLiteral("call.cancel"),
        QStringLiteral("call.hangup"),
        QStringLiteral("call.timeout"),
        QStringLiteral("call.leave"),
        QStringLiteral("call.end"),
    };
    return kCallTypes.contains(type);
}

// Detaches an old connection before closing it: a closing QWebSocket may signal synchronously, and
// nothing it reports may reach the state any more.
void retire(QWebSocket *socket, QObject *owner)
{
    socket->disconnect(owner);
    socket->abort();
    socket->deleteLater();
}

} // namespace

// The base address with its scheme moved from http(s) to ws(s); the token is percent-encoded by hand
// so that characters such as "+" reach the server as they were issued.
QUrl ImProvider::_socketAddress(const QString &token)
{
    QString base = ApiClient::baseUrl();
    if (base.startsWith(QLatin1String("http")))
        base.replace(0, 4, QStringLiteral("ws"));
    QUrl url(base + ApiPath("ws"));
    url.setQuery(
        QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)), QUrl::StrictMode);
    return url;
}

void ImProvider::_connectSocket()
{
    if (!_api.token || _api.token->isEmpty())
        return;
    if (_reconnectTimer)
        _reconnectTimer->stop();
    if (_socketChannel) {
        retire(_socketChannel, this);
        _socketChannel = nullptr;
    }
    const int attempt = ++_socketGeneration;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    _socketChannel = socket;
    connect(socket, &QWebSocket::textMessageReceived, this, [this, attempt](const QString &frame) {
        if (attempt == _socketGeneration)
            _onSocketEvent(frame);
    });
    connect(socket, &QWebSocket::connected, this, [this, attempt] {
        if (attempt != _socketGeneration)
            return;
        _socketUp = true;
        ++_kept.socketConnects;
        _notify(ChangeSet::realtime);
        // Whatever happened while the socket was away is fetched once it is back.
        fireAndForget(refreshConversations());
        fireAndForget(refreshPresence());
    });
    connect(socket, &QWebSocket::disconnected, this, [this, attempt] { _onSocketDrop(attempt); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, attempt](QAbstractSocket::SocketError) { _onSocketDrop(attempt); });
    socket->open(_socketAddress(*_api.token));
}

void ImProvider::_disconnectSocket()
{
    ++_socketGeneration;
    if (_reconnectTimer)
        _reconnectTimer->stop();
    if (_socketChannel) {
        retire(_socketChannel, this);
        _socketChannel = nullptr;
    }
    _socketUp = false;
    _session.chats.typingTimers.clear();
    _session.chats.typingUsers.clear();
}

void ImProvider::_onSocketDrop(int attempt)
{
    // A socket reports one failure as an error and then as its end; the second report changes nothing.
    if (attempt != _socketGeneration || attempt == _droppedAttempt)
        return;
    _droppedAttempt = attempt;
    _socketUp = false;
    _notify(ChangeSet::realtime);
    if (_reconnectTimer)
        _reconnectTimer->stop();
    if (!_api.token || _api.token->isEmpty())
        return;
    if (!_reconnectTimer) {
        _reconnectTimer = new QTimer(this);
        _reconnectTimer->setSingleShot(true);
        connect(_reconnectTimer, &QTimer::timeout, this,
            [this] { fireAndForget(_reconnectAfterCheck(_reconnectAttempt)); });
    }
    _reconnectAttempt = attempt;
    _reconnectTimer->start(reconnectDelay);
}

void ImProvider::_dropSilentSocket()
{
    const int attempt = _socketGeneration;
    // Closed for good, or already waiting to reconnect: there is nothing to give up.
    if (!_socketChannel || attempt == _droppedAttempt)
        return;
    // Whatever the dead connection might still deliver would arrive out of turn; the reconnect fetches
    // what was missed.
    retire(_socketChannel, this);
    _socketChannel = nullptr;
    _onSocketDrop(attempt);
}

QCoro::Task<void> ImProvider::_reconnectAfterCheck(int attempt)
{
    if (attempt != _socketGeneration || !_api.token || _api.token->isEmpty())
        co_return;
    const SessionGuard guard = _guard();
    try {
        co_await _api.get(ApiPath("me"));
    } catch (const ApiException &e) {
        // The REST client has already signed the user out.
        if (e.message == kSignedInElsewhere)
            co_return;
    } catch (...) {
        noteFailure(std::current_exception(), "_reconnectAfterCheck");
    }
    // The check took time: a sign-out, a new sign-in or another connection made meanwhile owns the
    // socket now, and reconnecting would close theirs.
    if (!guard.live() || attempt != _socketGeneration || !_api.token || _api.token->isEmpty())
        co_return;
    _connectSocket();
}

QList<QString> ImProvider::_stringIds(const QJsonValue &value)
{
    QList<QString> ids;
    if (!value.isArray())
        return ids;
    for (const QJsonValue &v : value.toArray()) {
        const QString id = v.isNull() ? QString() : json::anyText(v);
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

void ImProvider::_onSocketEvent(const QString &frame)
{
    const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8());
    if (!doc.isObject())
        return;
    const QJsonObject event = doc.object();
    const QString type = frameId(event, QLatin1String("type"));

    // Being signed out elsewhere is obeyed whatever the realtime back-end.
    if (type == QLatin1String("kicked")) {
        if (!_signedIn)
            return;
        const QJsonValue message = event.value(QLatin1String("message"));
        logout(json::isAbsent(message) ? kSignedInElsewhere : json::anyText(message));
        return;
    }
    if (_session.realtime.provider != kLocalBackend)
        return;

    const auto id = [&event](const char *key) { return frameId(event, QLatin1String(key)); };
    const auto flag = [&event](const char *key) { return json::isTrue(event, QLatin1String(key)); };
    try {
        if (type == QLatin1String("message")) {
            const QJsonValue message = event.value(QLatin1String("message"));
            if (message.isObject())
                _applyLiveMessage(message.toObject());
        } else if (type == QLatin1String("read")) {
            _applyLiveRead(id("conversation_id"), id("reader_id"));
        } else if (type == QLatin1String("typing")) {
            _applyLiveTyping(id("conversation_id"), id("user_id"), flag("typing"));
        } else if (type == QLatin1String("presence")) {
            _applyPresence(id("user_id"), flag("online"));
        } else if (type == QLatin1String("recall")) {
            _applyRecall(id("conversation_id"), id("message_id"));
        } else if (type == QLatin1String("message_deleted")) {
            const QJsonValue scope = event.value(QLatin1String("scope"));
            _applyMessageDeleted(id("conversation_id"), _stringIds(event.value(QLatin1String("message_ids"))),
                json::isAbsent(scope) ? QString() : json::anyText(scope));
        } else if (type == QLatin1String("conversation_removed")) {
            _dropConversation(id("conversation_id"));
        } else if (type == QLatin1String("conversation")) {
            fireAndForget(refreshConversations());
        } else if (type == QLatin1String("profile") || type == QLatin1String("friends")) {
            fireAndForget(refreshFriends());
            fireAndForget(refreshConversations());
        } else if (type == QLatin1String("moments")) {
            fireAndForget(_onMomentsEvent());
        } else if (isCallSignal(type)) {
            _onCallSignal(type, event);
        }
    } catch (const JsonKindError &) {
        // A frame holding a value of the wrong kind changes nothing.
    }
}

void ImProvider::notifyTyping(const QString &chatId, bool typing)
{
    if (_session.realtime.provider != kLocalBackend || !_socketUp || !_socketChannel)
        return;
    const QJsonObject frame{
        {QStringLiteral("type"), QStringLiteral("typing")},
        {QStringLiteral("conversation_id"), chatId},
        {QStringLiteral("typing"), typing},
    };
    _socketChannel->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}
