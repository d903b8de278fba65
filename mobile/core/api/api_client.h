#pragma once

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

class QNetworkAccessManager;
class QNetworkReply;
class QRegularExpression;
class QUrl;

// The failure of a server request; `message` is shown to the user unchanged.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message);
    const char *what() const noexcept override;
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
    QCoro::Task<QJsonValue> post(QString path, QJsonObject body = {});
    QCoro::Task<QJsonValue> put(QString path, QJsonObject body = {});

    // Completes with the object describing the stored file ("url", ...). `bytes` wins over the file at
    // `localPath` when not empty; `fileName` wins over the path's last segment.
    QCoro::Task<QJsonObject> upload(QString path, QString localPath,
        QByteArray bytes = {}, QString fileName = {});

    QNetworkAccessManager *network() const { return _network; }

    // The upload helpers are pure and public so that their rules can be checked on their own.
    static QString _fileName(const QString &localPath);
    static QString _uploadName(const QString &name, bool imagesOnly);
    static const QRegularExpression &_plainExt();
    static const QRegularExpression &_imageExt();
    // Throws ApiException("无法读取文件") when the file cannot be read.
    static QByteArray _readLocal(const QString &localPath);
    static QString _ioPath(const QUrl &fileUri);

private:
    // The coroutines take their arguments by value: a caller may start one without waiting for it.
    QCoro::Task<QJsonObject> _upload(QString path, QString localPath, QByteArray bytes, QString fileName);
    QCoro::Task<QJsonValue> _send(QByteArray method, QString path, std::optional<QJsonObject> body);
    QCoro::Task<std::optional<QJsonObject>> _signUpload(QString name, qint64 size, bool imagesOnly);
    QCoro::Task<QJsonObject> _putSigned(QJsonObject signature, QString name, QByteArray bytes);
    QCoro::Task<QJsonObject> _uploadMultipart(QString path, QString name, QByteArray bytes);

    QNetworkAccessManager *_network = nullptr;
    bool _ownsNetwork = false;
    // Answers may arrive after this client is gone (a short-lived client, or the run ending); the
    // coroutines hold a weak reference and touch no member once it has expired.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
