#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The "tencent" outside channel. This platform has no client library for it: signing in succeeds
// and the channel simply never reports a connection, so the session lives on the periodic sync.
class TencentRealtime {
public:
    QCoro::Task<std::optional<QString>> login();
    QCoro::Task<void> logout();
};
