#pragma once

#include <QJsonObject>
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
    // The detail and claim answers. Unlike the bare reference, a missing "remaining_count" means none
    // left. `fallbackId` is the packet id already on the message, used when the answer has no "id".
    // Throws JsonKindError on a value of the wrong kind.
    static RedPacketData fromDetail(const QJsonObject &o, const QString &fallbackId = {});

    // An expired packet is never "all claimed", whatever its count says.
    bool isFullyClaimed() const;
    std::optional<double> amountFor(const QString &userId) const;
    bool isClaimedBy(const QString &userId) const { return amountFor(userId).has_value(); }

    bool operator==(const RedPacketData &) const = default;
};

// A greeting may hold at most this many user-perceived characters.
constexpr int kRedPacketGreetingLimit = 20;
// "祝福语不能超过 20 个字" for a longer greeting, none otherwise.
std::optional<QString> redPacketGreetingError(const QString &greeting);

// Throws JsonKindError on a value of the wrong kind.
RedPacketClaim redPacketClaimFromJson(const QJsonObject &o);
