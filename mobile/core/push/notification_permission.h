#pragma once

#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// Asking the platform whether in-app notifications may be shown. The desktop grants them without a
// prompt; tests and other platforms install their own answer.
class NotificationPermission {
public:
    virtual ~NotificationPermission() = default;
    virtual QCoro::Task<bool> request() = 0;

    static NotificationPermission &current();
    // Null restores the platform's own.
    static void install(std::unique_ptr<NotificationPermission> permission);
};
