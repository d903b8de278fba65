#pragma once

#include "mobile/models/payout_account.h"
#include "mobile/models/wallet.h"

#include <QList>
#include <QSet>
#include <QString>

// Balances in yuan, the history and the withdrawal destinations.
struct WalletState {
    double walletBalance = 0;
    double walletFrozen = 0;
    QList<WalletTransaction> transactionList;
    // Changes whenever the history is replaced rather than extended at its end, so a view can tell an
    // appended page from a new list without comparing the two. Unique across sessions: 0 is the empty
    // history of a fresh state.
    quint64 transactionRevision = 0;
    // The ids held in transactionList, kept with it so that an older page is checked for repeats
    // without walking the whole history. Rebuilt when its size disagrees with the list's (a list set
    // directly, or one that holds an id twice).
    QSet<QString> transactionIds;
    QList<WithdrawRequest> withdrawalList;
    bool walletAtEnd = false;
    QList<PayoutAccount> payoutAccountList;
};
