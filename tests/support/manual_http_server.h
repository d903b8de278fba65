#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// An HTTP/1.1 server on loopback that answers only when the test says so, for downloads that must be
// seen in flight, answered with a given status, or left to time out. Header-only.
class ManualHttpServer {
public:
    ManualHttpServer()
    {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                auto *buffer = new QByteArray;
                QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray line = buffer->left(buffer->indexOf("\r\n"));
                    _requests << line.split(' ').value(1);
                    buffer->remove(0, end + 4);
                    _waiting << socket;
                    if (autoAnswer)
                        answerAll(autoStatus, autoBody);
                });
            }
        });
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }
    // Request paths in arrival order.
    QList<QByteArray> requests() const { return _requests; }
    int waiting() const { return int(_waiting.size()); }

    // Answers every request waiting so far.
    void answerAll(int status, const QByteArray &body, const QByteArray &type = "image/png")
    {
        const auto sockets = _waiting;
        _waiting.clear();
        for (const auto &socket : sockets) {
            if (!socket)
                continue;
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type
                + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
                + body);
            socket->disconnectFromHost();
        }
    }

    // Answer each request at once with this status and body.
    bool autoAnswer = false;
    int autoStatus = 200;
    QByteArray autoBody;

private:
    QTcpServer _server;
    QList<QByteArray> _requests;
    QList<QPointer<QTcpSocket>> _waiting;
};
