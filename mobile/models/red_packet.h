#pragma once

#include <QList>
#include <QString>

#include <optional>

// One claim of a red packet.
struct RedPacketClaim {
    QString userId;
    QString nickname;
    double amount = 0.0; // yuan

    bool operator==(const RedPacketClaim &) const = default;
};

// The state of one red packet carried by a red packet message. The bare reference (from a message or
// the message cache) knows only its id; the detail comes from the red packet requests.
struct RedPacketData {
    QString packetId;
    double totalAmount = 0.0; // yuan
    int remainingCount = 1;
    QList<RedPacketClaim> claims;
    int status = 1; // 1 open, 2 all claimed, 3 and 4 expired

    static RedPacketData bareReference(const QString &packetId);

    bool operator==(const RedPacketData &) const = default;
};
