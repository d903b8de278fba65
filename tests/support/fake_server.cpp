/*
 * An HTTP and WebSocket server on the loopback address that gives the answers a test has scripted.
 * FakeHttpListener turns a plain request into a FakeRequest for _handle, which logs and signals
 * it, takes a reply from a route or the default handler, and lets _answer write it at once, late
 * or cut short, or holds the connection open. Upgrades reach _acceptSockets, which files each
 * socket in _sockets under an id that the push, close, reset and silence methods take. An entry
 * lives until its socket disconnects or the server is destroyed.
 */
#include "support/fake_server.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// Shared by the upgrade check and wsUrl(), which must agree.
const QString kSocketPath = QStringLiteral("/api/v1/ws");

// The names are upper case because _findRoute compares them exactly with the method stored in a
// route.
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect:
        return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace:
        return QStringLiteral("TRACE");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        // Keeps the status line complete for codes not listed: 418 is sent as "418 Status".
        return "Status";
    }
}

QByteArray findHeader(const FakeHeaders &headers, const QByteArray &key)
{
    // The first of several equal headers wins. An absent header and an empty one both give an
    // empty value; hasHeader() tells them apart.
    for (const auto &[k, v] : headers) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

// Splits "a; b=\"x;y\"; c" at the semicolons outside quotes.
QList<QByteArray> splitParams(const QByteArray &value)
{
    QList<QByteArray> out;
    QByteArray current;
    bool quoted = false;
    for (char c : value) {
        // The quotes stay in the piece; paramValue() strips them later.
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            out.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last piece has no semicolon after it, so it is added here; an empty input gives one
    // empty piece.
    out.append(current.trimmed());
    return out;
}

QByteArray paramValue(const QByteArray &headerValue, const QByteArray &name)
{
    const QList<QByteArray> params = splitParams(headerValue);
    // Piece 0 is the main value, such as form-data in `form-data; name="file"`, so parameters
    // start at 1.
    for (qsizetype i = 1; i < params.size(); ++i) {
        // Split at the first equals sign only, so `boundary=a=b` yields a=b.
        const qsizetype eq = params.at(i).indexOf('=');
        if (eq < 0 || params.at(i).left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray v = params.at(i).mid(eq + 1).trimmed();
        // The size check keeps a lone quote from being taken for both the opening and the closing
        // one.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

} // namespace

// QHttpServer 6.4 cannot hand a route the socket or hold a request open without a responder object
// whose lifetime is tied to the connection, so the fake server sits on the abstract server and writes
// its answers itself. Returning true for "/api/v1/ws" is what lets 6.4 go on with the upgrade.
class FakeHttpListener : public QAbstractHttpServer {
public:
    // The owner is borrowed: the server owns this listener and must outlive it.
    explicit FakeHttpListener(FakeServer *owner)
        : _owner(owner)
    {
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        const QUrl url = request.url();
        // An upgrade never becomes a FakeRequest, so it shows neither in the request log nor in
        // requestReceived.
        if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
            return url.path() == kSocketPath;

        FakeRequest r;
        r.method = methodName(request.method());
        r.path = url.path();
        r.query = url.query(QUrl::FullyEncoded);
        r.queryItems = QUrlQuery(url);
        r.headers = request.headers();
        r.body = request.body();
        QJsonParseError error{};
        // Tried whatever the content type says; a body that does not parse leaves `json` at its
        // default.
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
        if (error.error == QJsonParseError::NoError) {
            if (doc.isObject())
                r.json = doc.object();
            else if (doc.isArray())
                r.json = doc.array();
        }
        // Only the check uses a lower-cased copy. The parser gets the original, because boundaries
        // are case-sensitive.
        const QByteArray contentType = r.header("Content-Type");
        if (contentType.trimmed().toLower().startsWith("multipart/"))
            r.parts = FakeServer::parseMultipart(contentType, r.body);
        return _owner->_handle(r, socket);
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // Closes only after the pending bytes are written, so the 404 still goes out.
        socket->disconnectFromHost();
    }

private:
    FakeServer *_owner;
};

QByteArray FakePart::header(const QByteArray &key) const
{
    return findHeader(headers, key);
}

bool FakeRequest::hasHeader(const QByteArray &key) const
{
    for (const auto &h : headers) {
        if (h.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray FakeRequest::header(const QByteArray &key) const
{
    return findHeader(headers, key);
}

std::optional<FakePart> FakeRequest::part(const QString &name) const
{
    // With repeated names the first part is returned, as a copy.
    for (const FakePart &p : parts) {
        if (p.name == name)
            return p;
    }
    return std::nullopt;
}

FakeReply FakeReply::ok(const QJsonValue &data)
{
    QJsonObject envelope{{QStringLiteral("code"), 0}};
    // Undefined leaves the key out, while a JSON null is sent as "data":null.
    if (!data.isUndefined())
        envelope.insert(QStringLiteral("data"), data);
    return json(envelope);
}

FakeReply FakeReply::fail(int code, const std::optional<QString> &message)
{
    // The failure is told by the code in the body; the HTTP status is whatever json() defaults to
    // unless withStatus() changes it. A message that is set but empty is still sent.
    QJsonObject envelope{{QStringLiteral("code"), code}};
    if (message)
        envelope.insert(QStringLiteral("message"), *message);
    return json(envelope);
}

FakeReply FakeReply::json(const QJsonValue &body, int status)
{
    FakeReply r;
    r.status = status;
    // A scalar takes the last branch: 42 is written as [42], chopped(1) leaves [42 and mid(1)
    // leaves 42.
    if (body.isObject())
        r.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        r.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else // a bare scalar: wrap and strip, as QJsonDocument holds only objects and arrays
        r.body = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    return r;
}

FakeReply FakeReply::raw(const QByteArray &body, const QByteArray &contentType, int status)
{
    FakeReply r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
}

FakeReply FakeReply::noAnswer()
{
    FakeReply r;
    r.hold = true;
    return r;
}

FakeReply FakeReply::cutOff(FakeCut how)
{
    FakeReply r;
    r.cut = how;
    return r;
}

FakeReply &FakeReply::withStatus(int code)
{
    // Returns the object itself so that calls chain. On a temporary, copy the result within the
    // same expression, as the reference dies with it.
    status = code;
    return *this;
}

FakeReply &FakeReply::after(std::chrono::milliseconds wait)
{
    // Replaces an earlier delay; the server's own latency is added when the reply is used.
    delay = wait;
    return *this;
}

FakeReply &FakeReply::withHeader(const QByteArray &key, const QByteArray &value)
{
    // Appends without replacing, so the same key given twice is sent as two header lines.
    headers.append({key, value});
    return *this;
}

FakeServer::FakeServer(quint16 port, QObject *parent)
    : QObject(parent)
    , _http(std::make_unique<FakeHttpListener>(this))
{
    // Connected before listening starts, so no upgrade can arrive unnoticed.
    connect(_http.get(), &QAbstractHttpServer::newWebSocketConnection, this, &FakeServer::_acceptSockets);
    // Port 0 lets the system choose a free port. The port really in use is kept, because both URLs
    // are built from it, and 0 means that listening failed.
    _port = _http->listen(QHostAddress::LocalHost, port);
    if (_port == 0)
        qWarning("FakeServer: could not listen on 127.0.0.1:%u", unsigned(port));
}

FakeServer::~FakeServer()
{
    // Sockets go first, quietly: listeners of our signals may already be half torn down.
    for (auto &[id, s] : _sockets) {
        // Without this, abort() could signal the disconnect to _dropSocket, which would erase the
        // entry while this loop stands on it.
        s.socket->disconnect(this);
        s.socket->abort();
    }
    _sockets.clear();
    // A held request is refused as a server going away refuses it: its connection breaks, so the
    // client waiting for it fails instead of waiting on.
    for (const QPointer<QTcpSocket> &held : std::as_const(_held)) {
        // Null when the client has already gone and its socket was deleted.
        if (held)
            held->abort();
    }
    _held.clear();
    // Ended while the other members still exist: the listener points back to this server, and the
    // destroyed handlers set up in _handle use _requestsOn.
    _http.reset();
}

QString FakeServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

QString FakeServer::wsUrl() const
{
    return QStringLiteral("ws://127.0.0.1:%1%2").arg(_port).arg(kSocketPath);
}

FakeServer::Route &FakeServer::_route(const QString &method, const QString &path)
{
    // "/items?page=2" is split into the path /items and the query page=2. A route that already
    // exists is returned as it is, so on() and once() for the same target share one entry.
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    const QString plainPath = q < 0 ? path : path.left(q);
    const QUrlQuery query(q < 0 ? QString() : path.mid(q + 1));
    for (Route &r : _routes) {
        if (r.method == method && r.path == plainPath && r.hasQuery == (q >= 0)
            && r.query.toString(QUrl::FullyDecoded) == query.toString(QUrl::FullyDecoded))
            return r;
    }
    Route r;
    r.method = method.toUpper();
    r.path = plainPath;
    r.query = query;
    r.hasQuery = q >= 0;
    // Routes with query items are more specific and are tried first.
    if (r.hasQuery) {
        // The newest query route is therefore tried first. References to list elements survive
        // later insertions, so callers may write through the one returned.
        _routes.push_front(std::move(r));
        return _routes.front();
    }
    _routes.push_back(std::move(r));
    return _routes.back();
}

void FakeServer::on(const QString &method, const QString &path, FakeReply reply)
{
    // The handler keeps its own copy of the reply and gives it to each request, once any queued
    // replies are used up.
    _route(method, path).handler = [reply](const FakeRequest &) { return reply; };
}

void FakeServer::on(const QString &method, const QString &path, Handler handler)
{
    _route(method, path).handler = std::move(handler);
}

void FakeServer::once(const QString &method, const QString &path, FakeReply reply)
{
    // Queued replies go out in the order added, one per request. Without a handler the route stops
    // matching when the queue is empty.
    _route(method, path).once.append(std::move(reply));
}

void FakeServer::remove(const QString &method, const QString &path)
{
    // An unknown target is created and then dropped at once, which spares a separate lookup. The
    // comparison is by address, so exactly this entry goes, its queued replies included.
    Route &target = _route(method, path);
    _routes.remove_if([&target](const Route &r) { return &r == &target; });
}

void FakeServer::clearRoutes()
{
    _routes.clear();
}

FakeServer::Route *FakeServer::_findRoute(const FakeRequest &request)
{
    for (Route &r : _routes) {
        if (r.method != request.method || r.path != request.path)
            continue;
        // A used-up route is passed over so that a broader route or the default handler can still
        // answer.
        if (!r.handler && r.once.isEmpty())
            continue;
        bool matches = true;
        // Each query item of the route must be in the request, while extra ones are ignored:
        // page=2 matches page=2&size=10 but not page=3. A route without items matches any query.
        for (const auto &[key, value] : r.query.queryItems(QUrl::FullyDecoded)) {
            if (!request.queryItems.hasQueryItem(key)
                || request.queryItems.queryItemValue(key, QUrl::FullyDecoded) != value) {
                matches = false;
                break;
            }
        }
        if (matches)
            return &r;
    }
    return nullptr;
}

bool FakeServer::_handle(const FakeRequest &received, QTcpSocket *socket)
{
    FakeRequest request = received;
    // The count is dropped with the socket, since a later socket may be given the same address and
    // must start afresh.
    if (!_requestsOn.contains(socket))
        connect(socket, &QObject::destroyed, this, [this, socket] { _requestsOn.remove(socket); });
    // A missing entry starts at 0, so the first request on a connection gets 1 and the next on the
    // same connection 2.
    request.onConnection = ++_requestsOn[socket];
    _log.append(request);
    // Emitted before the route is looked up, so a directly connected slot can still set the reply
    // for this very request.
    emit requestReceived(request);

    std::optional<FakeReply> reply;
    if (Route *route = _findRoute(request)) {
        // _findRoute returns only routes with a queued reply or a handler, so the handler is set
        // when the queue is empty.
        if (!route->once.isEmpty())
            reply = route->once.takeFirst();
        else
            reply = route->handler(request);
    } else if (_defaultHandler) {
        reply = _defaultHandler(request);
    }
    if (!reply) {
        reply = FakeReply::raw(
            "no route for " + request.method.toUtf8() + ' ' + request.path.toUtf8(), "text/plain", 404);
    }

    // Changes this copy only, not the scripted reply. A delay of 200 ms with a latency of 50 ms
    // gives 250 ms; the 404 is delayed too.
    reply->delay += latency;
    if (reply->hold) {
        _held.append(QPointer<QTcpSocket>(socket));
    } else if (reply->delay.count() > 0 || reply->cut != FakeCut::none) {
        // A cut comes once the listener is done with the request, as a server that fails while
        // working on it would.
        QTimer::singleShot(reply->delay, this, [this, target = QPointer<QTcpSocket>(socket), r = *reply] {
            // The client may have gone during the delay, taking the socket with it.
            if (target)
                _answer(target, r);
        });
    } else {
        _answer(socket, *reply);
    }
    // True even if nothing is written yet; false would have the request treated as unhandled and
    // answered by missingHandler.
    return true;
}

void FakeServer::_answer(QTcpSocket *socket, const FakeReply &reply)
{
    switch (reply.cut) {
    case FakeCut::none:
        break;
    case FakeCut::afterStatusLine:
        // Falls through to the close, which flushes first: the client gets a status line but no
        // end of headers.
        socket->write("HTTP/1.1 200 OK\r\n");
        [[fallthrough]];
    case FakeCut::beforeAnyByte:
        socket->disconnectFromHost();
        return;
    case FakeCut::reset: {
        // A zero linger turns the close into a reset, whatever is still buffered on either side.
        const struct linger now{1, 0};
        ::setsockopt(socket->socketDescriptor(), SOL_SOCKET, SO_LINGER,
            reinterpret_cast<const char *>(&now), sizeof now);
        // Has to come after the linger option, which takes effect when the descriptor is closed.
        socket->abort();
        return;
    }
    }
    QByteArray out
        = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &[k, v] : reply.headers)
        out += k + ": " + v + "\r\n";
    if (!keepAlive)
        out += "Connection: close\r\n";
    // The length is taken from the body, so on a kept-alive connection the client knows where this
    // answer ends.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    out += reply.body;
    socket->write(out);
    // Pending bytes are still written before the connection closes.
    if (!keepAlive)
        socket->disconnectFromHost();
}

int FakeServer::heldCount() const
{
    int n = 0;
    // Entries whose client has gone stay in the list as null pointers and are not counted.
    for (const auto &s : _held)
        n += s ? 1 : 0;
    return n;
}

QList<FakeRequest> FakeServer::requests(const QString &method, const QString &path) const
{
    QList<FakeRequest> out;
    for (const FakeRequest &r : _log) {
        // Logged paths carry no query, so pass "/items" here, not "/items?page=2". The result is
        // oldest first, which last() relies on.
        if (r.method == method && r.path == path)
            out.append(r);
    }
    return out;
}

std::optional<FakeRequest> FakeServer::last(const QString &method, const QString &path) const
{
    const QList<FakeRequest> found = requests(method, path);
    if (found.isEmpty())
        return std::nullopt;
    return found.last();
}

void FakeServer::_acceptSockets()
{
    // Drains the whole queue, as more than one connection may be pending.
    while (_http->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> ws = _http->nextPendingWebSocketConnection();
        if (!ws)
            break;
        const int id = _nextSocketId++;
        // The entry takes ownership just below; this plain pointer serves the connections and the
        // timer.
        QWebSocket *raw = ws.get();
        Socket &entry = _sockets[id];
        entry.query = QUrlQuery(raw->requestUrl());
        entry.socket = std::move(ws);
        // Captures the id and looks the entry up each time, because the entry may be gone when a
        // message arrives. Frames from a silenced socket are neither stored nor signalled.
        connect(raw, &QWebSocket::textMessageReceived, this, [this, id](const QString &text) {
            auto it = _sockets.find(id);
            if (it == _sockets.end() || it->second.silenced)
                return;
            it->second.frames.append(text);
            emit textReceived(id, text);
        });
        connect(raw, &QWebSocket::disconnected, this, [this, id] { _dropSocket(id); });

        // An empty result accepts the socket. The hook runs after the entry is filed, so
        // socketQuery() and socketToken() already work for this id.
        std::optional<CloseAction> refusal;
        if (_acceptHook)
            refusal = _acceptHook(id, entry.query);
        if (refusal) {
            // Closed on the next turn: the upgrade is still being finished on this one.
            entry.rejected = true;
            // With the socket as context, the timer does nothing if the socket is destroyed first.
            QTimer::singleShot(0, raw, [raw, r = *refusal] { raw->close(r.code, r.reason); });
            emit socketRejected(id, int(refusal->code));
        } else {
            emit socketConnected(id);
        }
    }
}

void FakeServer::_dropSocket(int id)
{
    auto it = _sockets.find(id);
    if (it == _sockets.end())
        return;
    // Called from the socket's own signal: it may only be deleted once control is back in the loop.
    it->second.socket.release()->deleteLater();
    _sockets.erase(it);
    // Emitted after the erase, so slots no longer find the id. Refused sockets are reported here
    // as well once they close.
    emit socketDisconnected(id);
}

QList<int> FakeServer::sockets() const
{
    // A separate list of ids, so the push and close loops stay valid even if an entry is erased
    // while they run.
    QList<int> ids;
    for (const auto &[id, s] : _sockets) {
        if (!s.rejected && s.socket->state() == QAbstractSocket::ConnectedState)
            ids.append(id);
    }
    return ids;
}

QList<int> FakeServer::socketsWithToken(const QString &token) const
{
    QList<int> ids;
    for (int id : sockets()) {
        if (socketToken(id) == token)
            ids.append(id);
    }
    return ids;
}

QUrlQuery FakeServer::socketQuery(int id) const
{
    auto it = _sockets.find(id);
    return it == _sockets.end() ? QUrlQuery() : it->second.query;
}

QString FakeServer::socketToken(int id) const
{
    // Decoded, so token=a%2Bb gives a+b; an unknown id gives an empty string.
    return socketQuery(id).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
}

QStringList FakeServer::framesFrom(int id) const
{
    auto it = _sockets.find(id);
    // The frames go with the entry, so read them before the socket disconnects.
    return it == _sockets.end() ? QStringList() : it->second.frames;
}

bool FakeServer::pushTo(int id, const QString &text)
{
    auto it = _sockets.find(id);
    if (it == _sockets.end() || it->second.rejected
        || it->second.socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // A silenced socket swallows the text but still returns true, so the push counts include it.
    if (!it->second.silenced)
        it->second.socket->sendTextMessage(text);
    return true;
}

int FakeServer::pushAll(const QString &text)
{
    int n = 0;
    for (int id : sockets())
        n += pushTo(id, text) ? 1 : 0;
    return n;
}

int FakeServer::pushAll(const QJsonObject &frame)
{
    return pushAll(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

int FakeServer::pushToToken(const QString &token, const QString &text)
{
    int n = 0;
    for (int id : socketsWithToken(token))
        n += pushTo(id, text) ? 1 : 0;
    return n;
}

int FakeServer::pushToToken(const QString &token, const QJsonObject &frame)
{
    return pushToToken(token, QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void FakeServer::closeSocket(int id, QWebSocketProtocol::CloseCode code, const QString &reason)
{
    auto it = _sockets.find(id);
    // Starts a closing handshake; the entry stays until the disconnected signal arrives. An
    // unknown id is ignored.
    if (it != _sockets.end())
        it->second.socket->close(code, reason);
}

void FakeServer::resetSocket(int id)
{
    auto it = _sockets.find(id);
    if (it == _sockets.end())
        return;
    // The socket's disconnected signal may remove the entry before abort() returns.
    QWebSocket *socket = it->second.socket.get();
    // Drops the connection without a closing handshake, unlike closeSocket().
    socket->abort();
}

void FakeServer::silenceSocket(int id)
{
    auto it = _sockets.find(id);
    // The connection stays open, yet nothing passes either way: frames received are dropped and
    // pushes are not sent.
    if (it != _sockets.end())
        it->second.silenced = true;
}

void FakeServer::closeToken(const QString &token, QWebSocketProtocol::CloseCode code, const QString &reason)
{
    for (int id : socketsWithToken(token))
        closeSocket(id, code, reason);
}

void FakeServer::closeAll(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    // Refused sockets are not in this list; they already have a close of their own scheduled.
    for (int id : sockets())
        closeSocket(id, code, reason);
}

FakeHeaders FakeServer::parseHeaderBlock(const QByteArray &block)
{
    FakeHeaders out;
    for (const QByteArray &line : block.split('\n')) {
        // Trimming also removes the carriage return that splitting at the line feed leaves behind.
        const QByteArray l = line.trimmed();
        const qsizetype colon = l.indexOf(':');
        // Skips blank lines and lines without a name. Only the first colon separates, so "Host:
        // a:80" keeps a:80 as its value.
        if (colon <= 0)
            continue;
        out.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
    }
    return out;
}

QList<FakePart> FakeServer::parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QList<FakePart> parts;
    const QByteArray boundary = paramValue(contentType, "boundary");
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;

    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            break;
        // The line break before a delimiter belongs to the delimiter, so it is part of the search
        // and stays out of the data.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        // A part with no delimiter after it is dropped; those parsed before it are still returned.
        if (next < 0)
            break;

        FakePart part;
        part.headers = parseHeaderBlock(body.mid(pos, headerEnd - pos));
        // The 4 skips the blank line's bytes: with headerEnd 50 and next 60, the data starts at 54
        // and is 6 bytes long.
        part.data = body.mid(headerEnd + 4, next - (headerEnd + 4));
        const QByteArray disposition = part.header("Content-Disposition");
        part.name = QString::fromUtf8(paramValue(disposition, "name"));
        part.fileName = QString::fromUtf8(paramValue(disposition, "filename"));
        part.contentType = part.header("Content-Type");
        parts.append(part);
        // Steps over the line break so that pos is on the delimiter again, as the top of the loop
        // expects.
        pos = next + 2;
    }
    return parts;
}
