#include "mobile/models/user.h"

#include "mobile/models/color.h"
#include "mobile/models/initials.h"

QString User::initials() const
{
    return initialsOf(nickname);
}

User User::copyWith(bool online, std::optional<QDateTime> seen) const
{
    User copy = *this;
    copy.isOnline = online;
    // None means "unknown", so it cannot be used to clear a stored time.
    if (seen)
        copy.lastSeen = std::move(seen);
    return copy;
}

User User::presencePlaceholder(const QString &id, const QDateTime &lastSeen)
{
    User u;
    u.id = id;
    // Id "7" gives the nickname "用户7".
    u.nickname = QStringLiteral("用户") + id;
    u.avatarColor = argb::kDefault;
    u.lastSeen = lastSeen;
    return u;
}

User User::chatPeerPlaceholder(const QString &id, const QString &title, quint32 avatarColor)
{
    User u;
    u.id = id;
    u.nickname = title;
    u.avatarColor = avatarColor;
    return u;
}
