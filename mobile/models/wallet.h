#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One row of the wallet history.
struct WalletTransaction {
    QString id; // also the paging cursor
    double amount = 0.0; // signed yuan, credits positive
    QString title;
    QString subtitle;
    QDateTime createdAt; // local time

    bool operator==(const WalletTransaction &) const = default;
};

// One withdrawal with its review and payout state.
struct WithdrawRequest {
    double amount = 0.0; // yuan
    int status = 1; // review status
    QString payoutSnapshot; // destination frozen when the request was made
    QString rejectReason;
    QDateTime createdAt; // local time
    int payoutStatus = 0; // payout state of an approved request
    QString payoutError;

    bool operator==(const WithdrawRequest &) const = default;
};

// Both throw JsonKindError on a value of the wrong kind.
WalletTransaction txFromJson(const QJsonObject &o);
WithdrawRequest withdrawFromJson(const QJsonObject &o);
