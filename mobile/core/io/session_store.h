#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

// The stored session token ("user_token"). Kept in the operating system's credential store where the
// platform has one; the key-value store stands in where it has none.
namespace SessionStore {
QCoro::Task<void> saveToken(const QString &token);
QCoro::Task<std::optional<QString>> readToken();
QCoro::Task<void> clear();
} // namespace SessionStore
