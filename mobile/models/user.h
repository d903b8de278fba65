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
    std::optional<QString> avatar;    // never an empty text
    QString bio;
    QString phone;
    bool isOnline = false;
    std::optional<QDateTime> lastSeen;

    bool operator==(const User &) const = default;
};
