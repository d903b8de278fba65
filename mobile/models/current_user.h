#pragma once

#include <QLatin1StringView>
#include <QString>

// The id that outgoing messages are recognised by. While nobody is signed in it is the id of the
// demo user, so previews and bubbles made before sign-in still have an owner.
inline constexpr QLatin1StringView kSignedOutUserId{"me"};

QString currentUserId();
void setCurrentUserId(const QString &id);
// Back to kSignedOutUserId, as at sign-out.
void resetCurrentUserId();
