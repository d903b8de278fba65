#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// A person. Records are replaced, never changed in place.
struct User {
    QString id;
    QString imNumber;
    QString nickname;
    QString username;
    quint32 avatarColor = 0xFF3390EC; // ARGB
    std::optional<QString> avatar; // never an empty text
    QString bio;
    QString phone;
    bool isOnline = false;
    std::optional<QDateTime> lastSeen;

    // Avatar letters of the nickname; "?" for a blank one.
    QString initials() const;
    // Presence is the only thing that changes on an existing person; any other change builds a new
    // record. A lastSeen left out keeps the old one.
    User copyWith(bool online, std::optional<QDateTime> seen = std::nullopt) const;

    // Stand-in for a person the directory does not hold yet but the presence answer names.
    static User presencePlaceholder(const QString &id, const QDateTime &lastSeen);
    // Stand-in for the peer of a private conversation, shown under the conversation's title and colour.
    static User chatPeerPlaceholder(const QString &id, const QString &title, quint32 avatarColor);

    bool operator==(const User &) const = default;
};
