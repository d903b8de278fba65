#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The "amazon" outside channel. This platform cannot reach it, so signing in always refuses; the
// connection, its listener and the messaging session exist only so that signing out has something
// to empty.
class AmazonRealtime {
public:
    inline static const QString kUnsupported = QStringLiteral("当前平台不支持亚马逊 IM 实时通道");

    // Told whether the channel is up; set by the application state object.
    std::function<void(bool)> onState;

    QCoro::Task<std::optional<QString>> login(QString messagingSessionUrl, QString wakeMode);
    QCoro::Task<void> logout();

private:
    QVariant _connection;
    QVariant _listener;
    QVariant _messagingSession;
};
