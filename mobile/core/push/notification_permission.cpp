/*
 * Keeps one process-wide permission object in a function-local static, which current() hands out
 * by reference and install() replaces.
 */
#include "mobile/core/push/notification_permission.h"

namespace {
class DesktopPermission final : public NotificationPermission {
public:
    QCoro::Task<bool> request() override { co_return true; }
};

std::unique_ptr<NotificationPermission> &slot()
{
    static std::unique_ptr<NotificationPermission> permission = std::make_unique<DesktopPermission>();
    return permission;
}
} // namespace

NotificationPermission &NotificationPermission::current()
{
    return *slot();
}

void NotificationPermission::install(std::unique_ptr<NotificationPermission> permission)
{
    // The assignment destroys the previous object, so a reference taken from current() must not be
    // used after install().
    slot() = permission ? std::move(permission) : std::make_unique<DesktopPermission>();
}
