#pragma once

#include "mobile/models/user.h"

#include <QList>
#include <QString>
#include <optional>

// Built-in demo people. They are never listed on their own: the demo user stands in for the current
// user while nobody is signed in, and look-ups that find nobody else fall back to them. Each list is
// built on first use and then kept for the whole run, so relative last-seen times stay put.
class MockData {
public:
    static const User &currentUser();
    // The demo user followed by seven demo contacts.
    static const QList<User> &users();
    // Twenty-six community members, "gen_0" to "gen_25".
    static const QList<User> &generatedUsers();
    // users() followed by generatedUsers(), as a new list.
    static QList<User> allUsers();
    static std::optional<User> userById(const QString &id);
};
