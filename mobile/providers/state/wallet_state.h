#pragma once

#include "mobile/models/payout_account.h"
#include "mobile/models/wallet.h"

#include <QList>

// Balances in yuan, the history and the withdrawal destinations.
struct WalletState {
    double walletBalance = 0;
    double walletFrozen = 0;
    QList<WalletTransaction> transactionList;
    QList<WithdrawRequest> withdrawalList;
    bool walletAtEnd = false;
    QList<PayoutAccount> payoutAccountList;
};
