/*
 * Keeps the current user's id in one function-local static that starts as the signed-out id.
 */
#include "mobile/models/current_user.h"

namespace {
QString &storage()
{
    static QString id = QString(kSignedOutUserId);
    return id;
}
} // namespace

QString currentUserId()
{
    return storage();
}

void setCurrentUserId(const QString &id)
{
    storage() = id;
}

void resetCurrentUserId()
{
    storage() = QString(kSignedOutUserId);
}
