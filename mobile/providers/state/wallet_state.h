#pragma once

#include "mobile/models/payout_account.h"
#include "mobile/models/wallet.h"

#include <QList>

// Balances in yuan, the history and the withdrawal destinations.
struct WalletState {
    double walletBalance = 0;
    double walletFrozen = 0;
    QList<WalletTransaction> transactionList;
    // Changes whenever the history is replaced rather than extended at its end, so a view can tell an
    // appended page from a new list without comparing the two. Unique across sessions: 0 is the empty
    // history of a fresh state.
    quint64 transactionRevision = 0;
    QList<WithdrawRequest> withdrawalList;
    bool walletAtEnd = false;
    QList<PayoutAccount> payoutAccountList;
};
