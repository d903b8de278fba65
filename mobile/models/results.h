#pragma once

#include "mobile/models/moment_post.h"
#include "mobile/models/user.h"

#include <QList>
#include <QString>
#include <optional>

// Results of ImProvider operations. An absent error means success; an error is a message ready to
// show, never an empty text.

// A paging operation: how many items were appended.
struct PageResult {
    int added = 0;
    std::optional<QString> error;

    bool operator==(const PageResult &) const = default;
};

struct ChatOpenResult {
    std::optional<QString> chatId;
    std::optional<QString> error;

    bool operator==(const ChatOpenResult &) const = default;
};

// The amount received by claiming a red packet (yuan).
struct ClaimResult {
    std::optional<double> amount;
    std::optional<QString> error;

    bool operator==(const ClaimResult &) const = default;
};

// One page of moments as fetched, before it is merged into a list.
struct MomentPageResult {
    std::optional<QString> error;
    QList<MomentPost> list;

    bool operator==(const MomentPageResult &) const = default;
};

struct UserSearchResult {
    std::optional<QString> error;
    bool isSelf = false;
    std::optional<User> user;

    bool operator==(const UserSearchResult &) const = default;
};

struct BlockedUsersResult {
    std::optional<QString> error;
    QList<User> users;

    bool operator==(const BlockedUsersResult &) const = default;
};

// The presence line of a conversation; `online` draws it in the online colour.
struct ChatPresence {
    bool online = false;
    QString text;

    bool operator==(const ChatPresence &) const = default;
};

struct HelpPageResult {
    QString content;
    std::optional<QString> error;
    QString title;

    bool operator==(const HelpPageResult &) const = default;
};
