#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <QWebSocketProtocol>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>

class QTcpSocket;
class QWebSocket;
class FakeHttpListener;

using FakeHeaders = QList<QPair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body.
struct FakePart {
    FakeHeaders headers;
    QString name; // the "name" of its Content-Disposition
    QString fileName; // its "filename"; empty when the part has none
    QByteArray contentType;
    QByteArray data;

    QByteArray header(const QByteArray &key) const;
};

// One request as the server received it.
struct FakeRequest {
    QString method; // "GET", "POST", ...
    QString path; // decoded, without the query
    QString query; // the query as sent (percent-encoded), without "?"
    QUrlQuery queryItems;
    FakeHeaders headers;
    QByteArray body;
    QJsonValue json; // the body parsed as JSON (object or array); undefined when it is not JSON
    QList<FakePart> parts; // the parts of a multipart/form-data body
    // Which request this is on its connection: 1 on a fresh connection, more on a reused one.
    int onConnection = 1;

    // Header look-ups ignore case, as HTTP does.
    bool hasHeader(const QByteArray &key) const;
    QByteArray header(const QByteArray &key) const;
    QJsonObject jsonObject() const { return json.toObject(); }
    std::optional<FakePart> part(const QString &name) const;
};

// How a connection may end in place of an answer, after the server has taken the whole request.
enum class FakeCut {
    none,
    beforeAnyByte, // closed in order (FIN) before a byte of the answer
    afterStatusLine, // "HTTP/1.1 200 OK" and its line end, then closed
    reset, // torn down at once (RST), nothing sent
};

// A scripted answer.
struct FakeReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    FakeHeaders headers; // sent in addition to Content-Type and Content-Length
    std::chrono::milliseconds delay{0};
    bool hold = false; // never answered: the request stays open until the server goes away
    FakeCut cut = FakeCut::none;

    // The envelope {"code": 0, "data": data}; an undefined data leaves the key out.
    static FakeReply ok(const QJsonValue &data = QJsonValue(QJsonValue::Undefined));
    // The envelope {"code": code, "message": message}; no message leaves the key out.
    static FakeReply fail(int code, const std::optional<QString> &message);
    // Any JSON value as the whole body.
    static FakeReply json(const QJsonValue &body, int status = 200);
    static FakeReply raw(const QByteArray &body, const QByteArray &contentType, int status = 200);
    static FakeReply noAnswer();
    // The connection ends in the given way instead of answering.
    static FakeReply cutOff(FakeCut how);

    FakeReply &withStatus(int code);
    FakeReply &after(std::chrono::milliseconds wait);
    FakeReply &withHeader(const QByteArray &key, const QByteArray &value);
};

// Real HTTP and WebSocket on 127.0.0.1 with an ephemeral port, for tests and the devserver. Runs on
// the thread and event loop of its creator. Requests are matched against the scripted routes (method
// and path, optionally query items), then handed to the default handler; what neither answers gets a
// 404 text page. WebSocket upgrades are accepted on "/api/v1/ws" only.
class FakeServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const FakeRequest &)>;
    using DefaultHandler = std::function<std::optional<FakeReply>(const FakeRequest &)>;
    struct CloseAction {
        QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodePolicyViolated;
        QString reason;
    };
    // Decides about a freshly upgraded socket: none keeps it open, a CloseAction closes it at once.
    using AcceptHook = std::function<std::optional<CloseAction>(int socketId, const QUrlQuery &query)>;

    // Port 0 takes a free ephemeral port; the devserver passes the fixed port of its configuration.
    explicit FakeServer(quint16 port = 0, QObject *parent = nullptr);
    ~FakeServer() override;

    bool isListening() const { return _port != 0; }
    quint16 port() const { return _port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    QString wsUrl() const; // "ws://127.0.0.1:<port>/api/v1/ws"

    // Scripted routes. `path` may carry "?k=v&..." items that the request's query must hold (decoded
    // values); such routes are tried before plain ones. A route answers until replaced or cleared;
    // `once` answers are used first, in order, and then forgotten.
    void on(const QString &method, const QString &path, FakeReply reply);
    void on(const QString &method, const QString &path, Handler handler);
    void once(const QString &method, const QString &path, FakeReply reply);
    void remove(const QString &method, const QString &path);
    void clearRoutes();
    void setDefaultHandler(DefaultHandler handler) { _defaultHandler = std::move(handler); }

    // The request log, oldest first.
    QList<FakeRequest> requests() const { return _log; }
    QList<FakeRequest> requests(const QString &method, const QString &path) const;
    int count(const QString &method, const QString &path) const { return requests(method, path).size(); }
    std::optional<FakeRequest> last(const QString &method, const QString &path) const;
    void clearLog() { _log.clear(); }
    // Requests that were held and not answered yet.
    int heldCount() const;

    // WebSocket side. Ids are unique for the life of the server.
    void setAcceptHook(AcceptHook hook) { _acceptHook = std::move(hook); }
    QList<int> sockets() const;
    QList<int> socketsWithToken(const QString &token) const;
    QUrlQuery socketQuery(int id) const;
    QString socketToken(int id) const;
    QStringList framesFrom(int id) const; // text frames received, oldest first
    int pushAll(const QString &text);
    int pushAll(const QJsonObject &frame);
    int pushToToken(const QString &token, const QString &text);
    int pushToToken(const QString &token, const QJsonObject &frame);
    bool pushTo(int id, const QString &text);
    void closeSocket(int id, QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal,
        const QString &reason = {});
    void closeToken(const QString &token, QWebSocketProtocol::CloseCode code, const QString &reason = {});
    void closeAll(
        QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal, const QString &reason = {});
    // Ends the connection without a close frame, as a reset or a dead route does.
    void resetSocket(int id);
    // Keeps the connection open but lets nothing through either way, as a link that died while neither
    // side noticed: frames pushed to it count as sent and are lost, frames from it are never read.
    void silenceSocket(int id);

    // Added to the delay of every answer, for looking at the client against a slow server.
    std::chrono::milliseconds latency{0};
    // False closes every connection after its answer ("Connection: close"), so that each request
    // comes on a fresh one.
    bool keepAlive = true;

    static FakeHeaders parseHeaderBlock(const QByteArray &block);
    static QList<FakePart> parseMultipart(const QByteArray &contentType, const QByteArray &body);

signals:
    void requestReceived(const FakeRequest &request);
    void socketConnected(int id);
    // The accept hook closed a fresh socket with `code`.
    void socketRejected(int id, int code);
    void socketDisconnected(int id);
    void textReceived(int id, const QString &text);

private:
    friend class FakeHttpListener;
    struct Route {
        QString method;
        QString path;
        QUrlQuery query;
        bool hasQuery = false;
        Handler handler;
        QList<FakeReply> once;
    };
    struct Socket {
        std::unique_ptr<QWebSocket> socket;
        QUrlQuery query;
        QStringList frames;
        bool rejected = false;
        bool silenced = false;
    };

    bool _handle(const FakeRequest &request, QTcpSocket *socket);
    Route *_findRoute(const FakeRequest &request);
    Route &_route(const QString &method, const QString &path);
    void _answer(QTcpSocket *socket, const FakeReply &reply);
    void _acceptSockets();
    void _dropSocket(int id);

    std::unique_ptr<FakeHttpListener> _http;
    quint16 _port = 0;
    std::list<Route> _routes;
    DefaultHandler _defaultHandler;
    AcceptHook _acceptHook;
    QList<FakeRequest> _log;
    QList<QPointer<QTcpSocket>> _held;
    QHash<const QTcpSocket *, int> _requestsOn;
    std::map<int, Socket> _sockets;
    int _nextSocketId = 1;
};
