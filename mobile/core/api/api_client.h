#pragma once

#include "mobile/models/ordered_json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class OneShotBody;
class QNetworkAccessManager;
class QNetworkReply;
class QRegularExpression;
class QUrl;

// The failure of a server request. `message` is the text shown to the user unchanged; `kind` and
// `code` are what logic branches on, so that no caller has to tell failures apart by their texts.
class ApiException : public std::exception {
public:
    enum class Kind {
        // The server answered with an envelope whose "code" is not the number 0, or a signed upload
        // address answered outside 200 to 299. `code` holds the envelope's code when it is an integer.
        Refused,
        // The request could not be sent or its connection broke before a complete answer arrived.
        Transport,
        // The deadline passed before the answer.
        Timeout,
        // Something answered, but not with anything this client can read (not a JSON object, a
        // missing or mistyped field, an address of a scheme the client does not fetch).
        Malformed,
        // The client refused before sending anything: an unreadable local file, an empty server
        // address, or a check of the client's own on an answer it was given.
        Local,
    };

    ApiException(Kind kind, QString message, std::optional<qint64> code = std::nullopt);
    // A failure raised by the client with a text of its own; kept for the callers that throw it.
    explicit ApiException(QString message);

    // The envelope's code as the server sent it: an integral number, else none ("0" as text, 1.5).
    static std::optional<qint64> codeOf(const QJsonValue &code);

    const char *what() const noexcept override;

    // No answer reached the client at all: it may be offline or the server slow, not refusing.
    bool unanswered() const { return kind == Kind::Transport || kind == Kind::Timeout; }

    Kind kind = Kind::Local;
    std::optional<qint64> code;
    QString message;

private:
    QByteArray _utf8;
};

// The only way the client speaks REST to its server: forms the address, adds the headers, bounds the
// wait, unwraps the envelope, and turns every failure into an ApiException.
class ApiClient {
public:
    // Uses the given access manager (kept for the run by its owner); null makes one of its own.
    explicit ApiClient(QNetworkAccessManager *network = nullptr);
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    // Process-wide base address. useBaseUrl throws ApiException("服务端地址不能为空") when the cleaned
    // value is empty, leaving the address unchanged.
    static QString baseUrl();
    static void useBaseUrl(const QString &value);
    static QString mediaUrl(const QString &value);
    static bool isRemoteMedia(const QString &value);

    // Total deadlines; tests shorten them.
    static inline std::chrono::milliseconds requestTimeout{15000};
    static inline std::chrono::milliseconds uploadTimeout{60000};

    std::optional<QString> token;
    std::function<void()> onSignedInElsewhere;

    // Each completes with the envelope's "data" (undefined when absent) or throws ApiException.
    QCoro::Task<QJsonValue> get(QString path);
    QCoro::Task<QJsonValue> del(QString path);
    // The body goes out with its keys in the order it holds them.
    QCoro::Task<QJsonValue> post(QString path, OrderedJsonObject body = {});
    QCoro::Task<QJsonValue> put(QString path, OrderedJsonObject body = {});

    // Completes with the object describing the stored file ("url", ...). `bytes` wins over the file at
    // `localPath` when not empty; `fileName` wins over the path's last segment.
    QCoro::Task<QJsonObject> upload(QString path, QString localPath,
        QByteArray bytes = {}, QString fileName = {});

    QNetworkAccessManager *network() const { return _network; }

    // Fails every request still waiting for its answer (each throws ApiException of kind Transport,
    // synchronously, so its awaiting coroutines run on at once) and refuses new ones from then on.
    // The destructor does this too; an owner calls it first when those coroutines still need the
    // owner's members to be there.
    void shutDown();

    // The upload helpers are pure and public so that their rules can be checked on their own.
    static QString _fileName(const QString &localPath);
    static QString _uploadName(const QString &name, bool imagesOnly);
    static const QRegularExpression &_plainExt();
    static const QRegularExpression &_imageExt();
    // The file a local path names: trimmed, with a "file:" address turned into its path.
    static QString _localFile(const QString &localPath);
    static QString _ioPath(const QUrl &fileUri);

private:
    // What an upload sends: the given bytes, or else the local file, which is opened again for each
    // transfer and read while it goes out, so that a large file is never held in memory whole.
    struct UploadBody {
        QByteArray bytes;
        QString file; // read when bytes is empty
        qint64 size = 0;
    };
    static UploadBody _uploadBody(const QString &localPath, QByteArray bytes);
    static OneShotBody *_openBody(const UploadBody &body);

    // The coroutines take their arguments by value: a caller may start one without waiting for it.
    QCoro::Task<QJsonObject> _upload(QString path, QString localPath, QByteArray bytes, QString fileName);
    QCoro::Task<QJsonValue> _send(QByteArray method, QString path, std::optional<QByteArray> payload);
    QCoro::Task<std::optional<QJsonObject>> _signUpload(QString name, qint64 size, bool imagesOnly);
    QCoro::Task<QJsonObject> _putSigned(QJsonObject signature, QString name, UploadBody body);
    QCoro::Task<QJsonObject> _uploadMultipart(QString path, QString name, UploadBody body);

    // The requests on their way, shared with the coroutines that wait for them. A coroutine holds a
    // weak reference and touches no member of the client once it has expired or been shut down.
    struct InFlight;
    // Throws ApiException of kind Local once the client has been shut down: nothing more is sent.
    void _ensureOpen() const;

    QNetworkAccessManager *_network = nullptr;
    bool _ownsNetwork = false;
    std::shared_ptr<InFlight> _inFlight;
};
