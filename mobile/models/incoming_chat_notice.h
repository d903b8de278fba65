#pragma once

#include <QString>

// An in-app notice of a newly arrived message, shown as a banner for a few seconds.
struct IncomingChatNotice {
    QString messageId;
    QString conversationId;
    QString title; // never empty
    QString preview;

    bool operator==(const IncomingChatNotice &) const = default;
};
