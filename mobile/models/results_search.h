#pragma once

#include "mobile/models/message_search_hit.h"

#include <QList>
#include <QString>
#include <optional>

// One page of the server's message search.
struct MessageSearchResult {
    std::optional<QString> error;
    bool hasMore = false;
    QList<MessageSearchHit> items;
    std::optional<QString> nextCursor;

    bool operator==(const MessageSearchResult &) const = default;
};
