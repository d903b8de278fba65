#pragma once

#include <QJsonObject>
#include <QString>

// One hit of the server's message search.
struct MessageSearchHit {
    QString conversationId;
    QString conversationTitle;
    QString snippet;

    // The hit also carries keys this record drops; their kinds are checked all the same, so a
    // malformed hit fails the whole search (JsonKindError) rather than showing half a result.
    static MessageSearchHit fromJson(const QJsonObject &o);

    bool operator==(const MessageSearchHit &) const = default;
};
