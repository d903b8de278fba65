#include "mobile/core/api/api_client.h"

#include "mobile/core/api/api_path.h"
#include "mobile/core/api/media_address.h"
#include "mobile/models/json_reader.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <qcoro/qcoronetworkreply.h>

namespace {

const QString kCannotConnect = QStringLiteral("无法连接服务器");
const QString kBadAnswer = QStringLiteral("服务器响应异常");
const QString kRequestFailed = QStringLiteral("请求失败");
const QString kSignedInElsewhere = QStringLiteral("账号已在其他设备登录");
const QString kCannotRead = QStringLiteral("无法读取文件");
const QString kUploadFailed = QStringLiteral("上传失败");
const QString kEmptyBase = QStringLiteral("服务端地址不能为空");

// Redirects are followed only within the origin a request was sent to: the bearer token and the
// signed headers go along with a followed redirect, and no server may hand them to another host.
void stayOnOrigin(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
}

// An address a server handed over for the client to send to: it must be a web address with a host.
// Anything else ("file:", "qrc:", "data:") would make the request read or write something local.
bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Bounds the whole wait for a reply: on expiry the reply is aborted and the flag remembers why.
class Deadline {
public:
    Deadline(QNetworkReply *reply, std::chrono::milliseconds interval)
    {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, reply, [this, reply] {
            _expired = true;
            reply->abort();
        });
        _timer.start(interval);
    }
    void stop() { _timer.stop(); }
    bool expired() const { return _expired; }
    QTimer *timer() { return &_timer; }

private:
    QTimer _timer;
    bool _expired = false;
};

// Errors of the connection itself, as opposed to an answer the server gave with an error status. A
// body that could not be sent again is one of them: the connection ended before the answer began.
bool isTransportError(QNetworkReply::NetworkError e)
{
    return (e != QNetworkReply::NoError && e <= QNetworkReply::UnknownProxyError)
        || e == QNetworkReply::ContentReSendError;
}

// A socket error in the narrow sense: the connection could not be made or broke. An abort (our own
// deadline) and redirect refusals are failures of the transfer, not of the socket.
bool isSocketError(QNetworkReply::NetworkError e)
{
    return isTransportError(e) && e != QNetworkReply::OperationCanceledError
        && e != QNetworkReply::TooManyRedirectsError && e != QNetworkReply::InsecureRedirectError;
}

// The server answered: a status line arrived and the connection did not break afterwards.
bool serverAnswered(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        && !isTransportError(reply->error());
}

} // namespace

// A request body that can be read once only. When a connection closes or resets after the server took
// a request but before the first byte of its answer, the access manager sends the request again by
// itself, as often as it can rewind the body: one recharge would credit twice and a like would undo
// itself. This body cannot be rewound, so such a connection fails the request instead (Qt reports
// ContentReSendError), and the request is sent exactly once. With its length given and buffering
// refused, the access manager reads it as it goes out; a file behind it is streamed, never held whole.
// A head and a tail around the content make a multipart form of it.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes)
        : _bytes(std::move(bytes))
        , _content(_bytes.size())
    {
        open(QIODevice::ReadOnly);
    }
    OneShotBody(std::unique_ptr<QFile> file, qint64 size)
        : _file(std::move(file))
        , _content(size)
    {
        open(QIODevice::ReadOnly);
    }

    void wrap(QByteArray head, QByteArray tail)
    {
        _head = std::move(head);
        _tail = std::move(tail);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 size() const override { return _head.size() + _content + _tail.size(); }
    qint64 bytesAvailable() const override { return size() - _consumed + QIODevice::bytesAvailable(); }

    // What a request sends with it: its length, and no copy of it kept for a second sending.
    void describe(QNetworkRequest &request) const
    {
        request.setHeader(QNetworkRequest::ContentLengthHeader, size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 done = 0;
        const qint64 head = _head.size();
        while (done < maxSize && _consumed < size()) {
            qint64 n = 0;
            if (_consumed < head) {
                n = std::min(maxSize - done, head - _consumed);
                std::memcpy(data + done, _head.constData() + _consumed, size_t(n));
            } else if (_consumed < head + _content) {
                const qint64 at = _consumed - head;
                n = std::min(maxSize - done, _content - at);
                if (_file) {
                    // A file that shrank while it was sent ends the body early; the transfer fails.
                    n = _file->read(data + done, n);
                    if (n <= 0)
                        return done > 0 ? done : -1;
                } else {
                    std::memcpy(data + done, _bytes.constData() + at, size_t(n));
                }
            } else {
                const qint64 at = _consumed - head - _content;
                n = std::min(maxSize - done, qint64(_tail.size()) - at);
                std::memcpy(data + done, _tail.constData() + at, size_t(n));
            }
            done += n;
            _consumed += n;
        }
        return done > 0 ? done : -1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _head;
    QByteArray _bytes;
    std::unique_ptr<QFile> _file;
    QByteArray _tail;
    qint64 _content = 0;
    qint64 _consumed = 0;
};

namespace {

QByteArray charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> params = contentType.split(';');
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray param = params.at(i).trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// Servers that name no character set send UTF-8 in practice (JSON is UTF-8 by definition), so that is
// the default; a named set is honoured, and one Qt cannot decode falls back to UTF-8 as well.
QString decodeText(QNetworkReply *reply, const QByteArray &body)
{
    const QByteArray charset = charsetOf(reply->rawHeader("Content-Type"));
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

// The answer's body as a JSON object; anything else is not an answer this client understands.
QJsonObject answerObject(QNetworkReply *reply)
{
    const QString text = decodeText(reply, reply->readAll());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ApiException(ApiException::Kind::Malformed, kBadAnswer);
    return doc.object();
}

// The envelope succeeds only with the number 0; "0" as text is a refusal like any other code.
bool envelopeSucceeded(const QJsonObject &envelope)
{
    const QJsonValue code = envelope.value(QLatin1String("code"));
    return code.isDouble() && code.toDouble() == 0.0;
}

QString envelopeMessage(const QJsonObject &envelope, const QString &fallback)
{
    const QJsonValue message = envelope.value(QLatin1String("message"));
    return message.isString() ? message.toString() : fallback;
}

QString textOf(const QJsonObject &o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : QString();
}

QJsonObject signRequestBody(const QString &name, qint64 size, bool imagesOnly)
{
    return QJsonObject{{QStringLiteral("file_name"), name}, {QStringLiteral("file_size"), size},
        {QStringLiteral("images_only"), imagesOnly}};
}

QString cleanedBase(const QString &value)
{
    QString cleaned = value.trimmed();
    while (cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    return cleaned;
}

} // namespace

struct ApiClient::InFlight {
    std::list<QPointer<QNetworkReply>> replies;
    bool closed = false;

    // A reply is listed while its coroutine waits for it, and handed back to Qt's event loop for
    // deletion whichever way the coroutine leaves.
    class Entry {
    public:
        Entry(const std::shared_ptr<InFlight> &flight, QNetworkReply *reply)
            : _flight(flight)
            , _reply(reply)
        {
            _at = flight->replies.insert(flight->replies.end(), QPointer<QNetworkReply>(reply));
        }
        ~Entry()
        {
            if (const auto flight = _flight.lock())
                flight->replies.erase(_at);
            _reply->deleteLater();
        }
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;

    private:
        std::weak_ptr<InFlight> _flight;
        QNetworkReply *_reply;
        std::list<QPointer<QNetworkReply>>::iterator _at;
    };

    // The client that sent the request is still there and may be touched.
    static bool open(const std::weak_ptr<InFlight> &flight)
    {
        const auto f = flight.lock();
        return f && !f->closed;
    }
};

ApiException::ApiException(Kind kind, QString message, std::optional<qint64> code)
    : kind(kind)
    , code(code)
    , message(std::move(message))
    , _utf8(this->message.toUtf8())
{
}

ApiException::ApiException(QString message)
    : ApiException(Kind::Local, std::move(message))
{
}

std::optional<qint64> ApiException::codeOf(const QJsonValue &code)
{
    if (!code.isDouble())
        return std::nullopt;
    const double value = code.toDouble();
    // Beyond 2^53 a double no longer holds every integer, and beyond qint64 the cast is undefined.
    constexpr double kExact = 9007199254740992.0;
    if (value != std::trunc(value) || value > kExact || value < -kExact)
        return std::nullopt;
    return static_cast<qint64>(value);
}

const char *ApiException::what() const noexcept
{
    return _utf8.constData();
}

ApiClient::ApiClient(QNetworkAccessManager *network)
    : _network(network)
    , _inFlight(std::make_shared<InFlight>())
{
    if (!_network) {
        _network = new QNetworkAccessManager;
        _ownsNetwork = true;
    }
}

ApiClient::~ApiClient()
{
    // Deleting an access manager deletes its replies without finishing them, which would leave their
    // coroutines suspended for good; a shared manager would deliver answers nobody can take any more.
    shutDown();
    if (_ownsNetwork)
        delete _network;
}

void ApiClient::shutDown()
{
    _inFlight->closed = true;
    // An abort finishes its reply at once and the waiting coroutine runs on inside this loop, where it
    // may end and take its own entry out of the list: the loop walks a copy.
    const std::list<QPointer<QNetworkReply>> waiting = _inFlight->replies;
    for (const QPointer<QNetworkReply> &reply : waiting) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

void ApiClient::_ensureOpen() const
{
    if (_inFlight->closed)
        throw ApiException(ApiException::Kind::Local, kCannotConnect);
}

QString ApiClient::baseUrl()
{
    return media::baseUrl();
}

void ApiClient::useBaseUrl(const QString &value)
{
    const QString cleaned = cleanedBase(value);
    if (cleaned.isEmpty())
        throw ApiException(ApiException::Kind::Local, kEmptyBase);
    media::setBaseUrl(cleaned);
}

QString ApiClient::mediaUrl(const QString &value)
{
    return media::mediaUrl(value);
}

bool ApiClient::isRemoteMedia(const QString &value)
{
    return media::isRemoteMedia(value);
}

QCoro::Task<QJsonValue> ApiClient::get(QString path)
{
    return _send("GET", path, std::nullopt);
}

QCoro::Task<QJsonValue> ApiClient::del(QString path)
{
    return _send("DELETE", path, std::nullopt);
}

QCoro::Task<QJsonValue> ApiClient::post(QString path, OrderedJsonObject body)
{
    return _send("POST", path, body.toJson());
}

QCoro::Task<QJsonValue> ApiClient::put(QString path, OrderedJsonObject body)
{
    return _send("PUT", path, body.toJson());
}

QCoro::Task<QJsonValue> ApiClient::_send(QByteArray method, QString path, std::optional<QByteArray> payload)
{
    _ensureOpen();
    QNetworkRequest request(QUrl(baseUrl() + path));
    stayOnOrigin(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const std::optional<QString> sentToken = token;
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());

    // GET and DELETE carry an empty body too: without one the access manager would send them again
    // on a connection that closes before the answer, as it does any request it can repeat.
    const QByteArray bytes = method == "POST" || method == "PUT" ? payload.value_or(QByteArrayLiteral("{}"))
                                                                : QByteArray();
    auto *device = new OneShotBody(bytes);
    device->describe(request);
    QNetworkReply *reply = _network->sendCustomRequest(request, method, device);
    device->setParent(reply);
    const InFlight::Entry entry(_inFlight, reply);
    Deadline deadline(reply, requestTimeout);
    const std::weak_ptr<InFlight> flight = _inFlight;

    co_await reply;
    deadline.stop();

    if (deadline.expired())
        throw ApiException(ApiException::Kind::Timeout, kCannotConnect);
    if (!serverAnswered(reply))
        throw ApiException(ApiException::Kind::Transport, kCannotConnect);
    // The status code carries no meaning here: error statuses come with the server's envelope.
    const QJsonObject envelope = answerObject(reply);
    if (envelopeSucceeded(envelope))
        co_return envelope.value(QLatin1String("data"));

    const QString message = envelopeMessage(envelope, kRequestFailed);
    const std::optional<qint64> code = ApiException::codeOf(envelope.value(QLatin1String("code")));
    // Only the session that sent the request may be signed out by its answer: a slow answer to the
    // previous user's request must not end the next user's session.
    if (message == kSignedInElsewhere && InFlight::open(flight) && onSignedInElsewhere && token == sentToken)
        onSignedInElsewhere();
    throw ApiException(ApiException::Kind::Refused, message, code);
}

QCoro::Task<QJsonObject> ApiClient::upload(
    QString path, QString localPath, QByteArray bytes, QString fileName)
{
    return _upload(path, localPath, bytes, fileName);
}

QCoro::Task<QJsonObject> ApiClient::_upload(
    QString path, QString localPath, QByteArray bytes, QString fileName)
{
    const bool imagesOnly = path.endsWith(QLatin1String("/image"));
    const QString name = _uploadName(fileName.isEmpty() ? _fileName(localPath) : fileName, imagesOnly);
    const UploadBody body = _uploadBody(localPath, bytes);

    const std::weak_ptr<InFlight> flight = _inFlight;
    std::optional<QJsonObject> signature;
    try {
        signature = co_await _signUpload(name, body.size, imagesOnly);
    } catch (const ApiException &e) {
        // A server without a signing endpoint answers with something that is not an envelope; that
        // alone sends the file the old way. Every other refusal stands.
        if (e.kind != ApiException::Kind::Malformed)
            throw;
    }
    if (!InFlight::open(flight))
        throw ApiException(ApiException::Kind::Local, kUploadFailed);

    if (signature && signature->value(QLatin1String("mode")).toString() == QLatin1String("put")
        && !textOf(*signature, QLatin1String("upload_url")).isEmpty())
        co_return co_await _putSigned(*signature, name, body);
    co_return co_await _uploadMultipart(path, name, body);
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::_signUpload(QString name, qint64 size, bool imagesOnly)
{
    // Built apart from the co_await: g++ 12 miscompiles literal arrays inside an awaited expression.
    const QJsonObject body = signRequestBody(name, size, imagesOnly);
    const QJsonValue result = co_await post(ApiPath("upload/sign"), body);
    if (!result.isObject())
        co_return std::nullopt;
    co_return result.toObject();
}

QCoro::Task<QJsonObject> ApiClient::_putSigned(QJsonObject signature, QString name, UploadBody body)
{
    const QString uploadUrl = textOf(signature, QLatin1String("upload_url"));
    const QString url = textOf(signature, QLatin1String("url"));
    if (uploadUrl.isEmpty() || url.isEmpty())
        throw ApiException(ApiException::Kind::Malformed, kUploadFailed);
    const QUrl target(uploadUrl);
    if (!isWebAddress(target))
        throw ApiException(ApiException::Kind::Malformed, kUploadFailed);

    // The signed address gets exactly the signed headers: no bearer token, no JSON content type. The
    // host is the transport's business, and a null stands for a header that is not sent.
    QNetworkRequest request{target};
    stayOnOrigin(request);
    bool hasContentType = false;
    const QJsonValue headers = signature.value(QLatin1String("headers"));
    if (headers.isObject()) {
        const QJsonObject fields = headers.toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (it.key().toLower() == QLatin1String("host") || it.value().isNull())
                continue;
            if (it.key().compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
                hasContentType = true;
            request.setRawHeader(it.key().toUtf8(), json::anyText(it.value()).toUtf8());
        }
    }
    const QString contentType = textOf(signature, QLatin1String("content_type"));
    if (!contentType.isEmpty() && !hasContentType)
        request.setRawHeader("Content-Type", contentType.toUtf8());
    _ensureOpen();
    OneShotBody *device = _openBody(body);
    device->describe(request);
    QNetworkReply *reply = _network->put(request, device);
    // The access manager reads the device until the transfer ends, abort included; the reply goes
    // only once the coroutine is done with it, and takes the device along.
    device->setParent(reply);
    const InFlight::Entry entry(_inFlight, reply);
    Deadline deadline(reply, uploadTimeout);
    co_await reply;
    deadline.stop();

    if (deadline.expired())
        throw ApiException(ApiException::Kind::Timeout, kUploadFailed);
    if (isSocketError(reply->error()))
        throw ApiException(ApiException::Kind::Transport, kCannotConnect);
    if (!serverAnswered(reply))
        throw ApiException(ApiException::Kind::Transport, kUploadFailed);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        throw ApiException(ApiException::Kind::Refused, kUploadFailed);

    const QJsonValue storedName = signature.value(QLatin1String("file_name"));
    const QJsonValue storedSize = signature.value(QLatin1String("file_size"));
    co_return QJsonObject{
        {QStringLiteral("url"), url},
        {QStringLiteral("file_name"), storedName.isString() ? storedName.toString() : name},
        {QStringLiteral("file_size"),
            storedSize.isDouble() ? json::truncate(storedSize.toDouble()) : body.size},
    };
}

QCoro::Task<QJsonObject> ApiClient::_uploadMultipart(QString path, QString name, UploadBody body)
{
    QNetworkRequest request(QUrl(baseUrl() + path));
    stayOnOrigin(request);
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());

    _ensureOpen();
    // One part named "file". The boundary is random, so that no file's bytes can hold it but by a
    // chance of one in 2^122; the cleaned name holds only letters, digits, "_", "-" and ".", so it
    // needs no quoting rules.
    const QByteArray boundary = "tavro-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    OneShotBody *device = _openBody(body);
    device->wrap("--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\""
            + name.toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n",
        "\r\n--" + boundary + "--\r\n");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + boundary);
    request.setRawHeader("MIME-Version", "1.0");
    device->describe(request);

    QNetworkReply *reply = _network->post(request, device);
    device->setParent(reply);
    const InFlight::Entry entry(_inFlight, reply);
    // This deadline covers the wait for the answer to begin; a body that is arriving may take longer.
    Deadline deadline(reply, uploadTimeout);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, deadline.timer(), &QTimer::stop);
    co_await reply;
    deadline.stop();

    if (deadline.expired())
        throw ApiException(ApiException::Kind::Timeout, kUploadFailed);
    if (isSocketError(reply->error()))
        throw ApiException(ApiException::Kind::Transport, kCannotConnect);
    if (!serverAnswered(reply))
        throw ApiException(ApiException::Kind::Transport, kUploadFailed);

    const QJsonObject envelope = answerObject(reply);
    if (!envelopeSucceeded(envelope))
        throw ApiException(ApiException::Kind::Refused, envelopeMessage(envelope, kUploadFailed),
            ApiException::codeOf(envelope.value(QLatin1String("code"))));
    const QJsonValue data = envelope.value(QLatin1String("data"));
    if (!data.isObject())
        throw ApiException(ApiException::Kind::Malformed, kUploadFailed);
    co_return data.toObject();
}

QString ApiClient::_fileName(const QString &localPath)
{
    QString path = localPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == path.size() - 1)
        return path;
    return path.mid(slash + 1);
}

const QRegularExpression &ApiClient::_plainExt()
{
    static const QRegularExpression re(QStringLiteral("^\\.[a-z0-9]{1,16}$"));
    return re;
}

const QRegularExpression &ApiClient::_imageExt()
{
    static const QRegularExpression re(
        QStringLiteral("\\.(jpe?g|png|gif|webp|bmp|heic|heif|tiff?|jfif|avif|apng)$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString ApiClient::_uploadName(const QString &name, bool imagesOnly)
{
    QString base = name.trimmed();
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0 && slash != base.size() - 1)
        base = base.mid(slash + 1);

    QString stem = base;
    QString ext;
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot < base.size() - 1) {
        ext = base.mid(dot).toLower();
        stem = base.left(dot);
    }

    const bool keepExt = _plainExt().match(ext).hasMatch()
        && (!imagesOnly || _imageExt().match(QLatin1String("file") + ext).hasMatch());
    if (!keepExt)
        ext = imagesOnly ? QStringLiteral(".jpg") : QStringLiteral(".bin");

    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]+"));
    stem.remove(unsafe);
    if (stem.isEmpty())
        stem = QStringLiteral("file");
    return stem + ext;
}

QString ApiClient::_ioPath(const QUrl &fileUri)
{
    return fileUri.toLocalFile();
}

QString ApiClient::_localFile(const QString &localPath)
{
    QString path = localPath.trimmed();
    if (path.startsWith(QLatin1String("file:"))) {
        const QUrl uri(path);
        if (uri.isValid() && uri.scheme() == QLatin1String("file"))
            path = _ioPath(uri);
    }
    return path;
}

// Without a parent: the caller hands it to the reply that sends it. A file that went away or changed
// its size since it was measured and signed fails as unreadable before anything is sent. Either way
// the body can be read once only, so a broken connection never sends the upload a second time.
OneShotBody *ApiClient::_openBody(const UploadBody &body)
{
    if (body.file.isEmpty())
        return new OneShotBody(body.bytes);
    auto file = std::make_unique<QFile>(body.file);
    if (!file->open(QIODevice::ReadOnly) || file->size() != body.size)
        throw ApiException(ApiException::Kind::Local, kCannotRead);
    return new OneShotBody(std::move(file), body.size);
}

ApiClient::UploadBody ApiClient::_uploadBody(const QString &localPath, QByteArray bytes)
{
    UploadBody body;
    if (!bytes.isEmpty()) {
        body.size = bytes.size();
        body.bytes = std::move(bytes);
        return body;
    }
    const QString path = _localFile(localPath);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw ApiException(ApiException::Kind::Local, kCannotRead);
    if (file.isSequential()) {
        // A pipe has no size to sign and cannot be read twice: it is the one case read whole.
        body.bytes = file.readAll();
        body.size = body.bytes.size();
        if (file.error() != QFileDevice::NoError)
            throw ApiException(ApiException::Kind::Local, kCannotRead);
    } else {
        body.file = path;
        body.size = file.size();
    }
    if (body.size <= 0)
        throw ApiException(ApiException::Kind::Local, kCannotRead);
    return body;
}
