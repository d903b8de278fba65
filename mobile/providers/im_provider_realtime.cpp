#include "mobile/models/json_reader.h"
#include "mobile/providers/im_provider.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace {
// The base address with its scheme moved from http(s) to ws(s); the token is percent-encoded by hand
// so that characters such as "+" reach the server as they were issued.
QUrl socketAddress(const QString &token)
{
    QString base = ApiClient::baseUrl();
    if (base.startsWith(QLatin1String("http")))
        base.replace(0, 4, QStringLiteral("ws"));
    QUrl url(base + QStringLiteral("/api/v1/ws"));
    url.setQuery(
        QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)), QUrl::StrictMode);
    return url;
}
} // namespace

void ImProvider::_connectSocket()
{
    if (!api.token || api.token->isEmpty())
        return;
    if (reconnectTimer) {
        delete reconnectTimer;
        reconnectTimer = nullptr;
    }
    if (socketChannel) {
        socketChannel->disconnect(this);
        socketChannel->abort();
        socketChannel->deleteLater();
        socketChannel = nullptr;
    }
    const int attempt = ++socketGeneration;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socketChannel = socket;
    connect(socket, &QWebSocket::textMessageReceived, this, [this, attempt](const QString &frame) {
        if (attempt == socketGeneration)
            _onSocketEvent(frame);
    });
    connect(socket, &QWebSocket::connected, this, [this, attempt] {
        if (attempt != socketGeneration)
            return;
        socketUp = true;
        ++socketConnects;
        _notify();
        // The conversation list and the presence are refreshed here, without waiting, once their
        // families are wired in.
    });
    connect(socket, &QWebSocket::disconnected, this, [this, attempt] { _onSocketDrop(attempt); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, attempt](QAbstractSocket::SocketError) { _onSocketDrop(attempt); });
    socket->open(socketAddress(*api.token));
}

void ImProvider::_disconnectSocket()
{
    ++socketGeneration;
    if (reconnectTimer) {
        delete reconnectTimer;
        reconnectTimer = nullptr;
    }
    if (socketChannel) {
        socketChannel->disconnect(this);
        socketChannel->close();
        socketChannel->deleteLater();
        socketChannel = nullptr;
    }
    socketUp = false;
    qDeleteAll(typingTimers);
    typingTimers.clear();
    typingUsers.clear();
}

void ImProvider::_onSocketDrop(int attempt)
{
    if (attempt != socketGeneration)
        return;
    socketUp = false;
    _notify();
    // The 2-second reconnect (with its session check) belongs here; it is wired in together with the
    // live frame table.
}

void ImProvider::_onSocketEvent(const QString &frame)
{
    const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8());
    if (!doc.isObject())
        return;
    const QJsonObject event = doc.object();
    const QJsonValue typeValue = event.value(QLatin1String("type"));
    const QString type = typeValue.isUndefined() || typeValue.isNull() ? QString() : json::anyText(typeValue);

    // Being signed out elsewhere is obeyed whatever the realtime back-end.
    if (type == QLatin1String("kicked")) {
        if (!signedIn)
            return;
        const QJsonValue message = event.value(QLatin1String("message"));
        logout(json::isAbsent(message) ? kSignedInElsewhere : json::anyText(message));
        return;
    }
    if (realtimeProvider != kLocalBackend)
        return;
    // The live frame table (messages, reads, typing, presence, recalls, deletions, conversation and
    // contact changes, moments, call signals) is dispatched from here.
}
