#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <chrono>
#include <map>
#include <optional>

class FakeBackend;
struct FakeFailure;

// All money is kept in whole fen; the wire carries yuan as numbers, as the real server does.

struct FakeTransaction {
    QString id; // decimal text, ascending with creation
    qint64 fen = 0; // signed, credits positive
    QString title;
    QString subtitle;
    int type = 1; // 1 recharge, 2 withdrawal, 3 red packet sent, 4 red packet received, 5 refund
    QDateTime createdAt;
};

struct FakeWithdrawal {
    QString id;
    QString accountId;
    qint64 fen = 0;
    int status = 1; // 1 under review, 2 approved, 3 rejected
    int payoutStatus = 0; // of an approved request: 1 queued, 2 paying, 3 paid, 4 failed
    QString payoutSnapshot;
    QString rejectReason;
    QString payoutError;
    QDateTime createdAt;
    QDateTime reviewedAt;
};

struct FakePayoutAccount {
    QString id{}; // decimal text: withdrawals name it by number
    int type = 1; // 1 Alipay, 2 WeChat payee code, 3 bank card, 4 USDT
    QString holderName{};
    QString account{};
    QString bankName{};
    QString network{};
    QString qrImage{};
    bool isDefault = false;
};

struct FakeWallet {
    qint64 balanceFen = 0; // what can be spent; frozen money is not in it
    qint64 frozenFen = 0;
    QList<FakeTransaction> transactions; // in creation order
    QList<FakeWithdrawal> withdrawals; // in creation order
    QList<FakePayoutAccount> accounts; // in creation order
};

struct FakeRedPacketClaim {
    QString userId;
    qint64 fen = 0;
    QDateTime claimedAt;
};

struct FakeRedPacket {
    QString id;
    QString conversationId;
    QString messageId;
    QString senderId;
    QString clientToken;
    qint64 totalFen = 0;
    int totalCount = 1;
    QList<qint64> parts; // the parts not yet claimed, split when the packet was sent
    QList<FakeRedPacketClaim> claims;
    int status = 1; // 1 open, 2 all claimed, 3 expired, 4 expired and the rest refunded
    QDateTime createdAt;
};

// The wallet, the payout accounts and the red packets of a FakeBackend, with their routes.
class FakeMoney {
public:
    explicit FakeMoney(FakeBackend &backend);
    void installRoutes();

    // --- seeding (each runs the rules the routes run) --------------------------------------------------
    void setBalance(const QString &userId, double yuan);
    // A history row that moves the balance by its amount, as the event it stands for would.
    QString addTransaction(const QString &userId, double yuan, const QString &title,
        const QString &subtitle = {}, const QDateTime &at = {}, int type = 1);
    QString addPayoutAccount(const QString &userId, FakePayoutAccount account); // returns the new id
    // The withdrawal route's rules, dated `at` (now when invalid): the new request's id, or the refusal.
    struct WithdrawalOutcome {
        QString id;
        std::optional<QString> error;
    };
    WithdrawalOutcome requestWithdrawal(
        const QString &userId, const QString &accountId, double yuan, const QDateTime &at = {});
    // Review outcome of a pending request, dated `at` (now when invalid): 2 approves (with a payout
    // status; `text` is the error of a failed payout), 3 rejects (`text` is the reason) and returns the
    // money to the balance.
    void reviewWithdrawal(const QString &userId, const QString &withdrawalId, int status,
        int payoutStatus = 3, const QString &text = {}, const QDateTime &at = {});
    // Sends as the route does, dated `at` (now when invalid); the packet id, empty when refused.
    QString sendRedPacketAs(const QString &senderId, const QString &conversationId, double yuan, int count,
        const QString &greeting, const QDateTime &at = {});
    // Claims as the route does, at `at` (now when invalid); the amount received, none when refused.
    std::optional<double> claimRedPacketAs(
        const QString &userId, const QString &packetId, const QDateTime &at = {});
    // Ends an open packet now and returns what is left to the sender (status 3, or 4 when `refunded`).
    void expireRedPacket(const QString &packetId, bool refunded = false);
    // An open packet older than this expires, refunded, the next time anyone looks at it.
    void setRedPacketLifetime(std::chrono::seconds lifetime) { _lifetime = lifetime; }
    void setSplitSeed(quint32 seed) { _random.seed(seed); }

    // --- inspection -----------------------------------------------------------------------------------
    double balance(const QString &userId) const;
    double frozen(const QString &userId) const;
    const FakeWallet *wallet(const QString &userId) const;
    const FakeRedPacket *redPacket(const QString &packetId) const;
    QStringList redPacketsIn(const QString &conversationId) const; // in sending order

    // --- wire -----------------------------------------------------------------------------------------
    // The wallet object: balance, frozen amount, one page of transactions (newest first, older than
    // `before` when given), withdrawals (newest first) and payout accounts.
    QJsonObject walletJson(const QString &userId, const QString &before = {});
    QJsonObject redPacketJson(const FakeRedPacket &packet) const;

private:
    FakeWallet &_wallet(const QString &userId);
    QString _record(FakeWallet &w, qint64 fen, const QString &title, const QString &subtitle, int type,
        const QDateTime &at);
    FakePayoutAccount &_ownAccount(const QString &userId, const QString &accountId);
    void _validateAccount(const FakePayoutAccount &a) const;
    void _makeDefault(FakeWallet &w, const QString &accountId);
    FakeRedPacket &_packet(const QString &packetId);
    void _settle(FakeRedPacket &packet, const QDateTime &now);
    void _endPacket(FakeRedPacket &packet, int status, const QDateTime &at);
    QList<qint64> _split(qint64 fen, int count);
    FakeRedPacket &_send(
        const QString &senderId, const QString &conversationId, const QJsonObject &body, const QDateTime &at);
    qint64 _claim(const QString &userId, FakeRedPacket &packet, const QDateTime &now);

    FakeBackend &_backend;
    std::map<QString, FakeWallet> _wallets;
    std::map<QString, FakeRedPacket> _packets;
    QStringList _packetOrder;
    qint64 _nextId = 1;
    std::chrono::seconds _lifetime{24 * 3600};
    QRandomGenerator _random{20240101};
};
