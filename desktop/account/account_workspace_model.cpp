/*
 * Feeds the desktop account section from the provider. Balance, frozen amount and theme name are
 * worked out at each read, while _reread rebuilds the transaction rows in full and then emits
 * changed for the texts. Actions run the other way, straight to the provider, and return nothing
 * here; their effect is seen through the provider's state.
 */
#include "desktop/account/account_workspace_model.h"

#include "mobile/core/api/async.h"
#include "mobile/models/occurrence_keys.h"
#include "mobile/models/money.h"
#include "mobile/screens/account/account_text.h"

QHash<int, QByteArray> AccountTransactionModel::roleNames() const
{
    return {{IdRole, "txId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {AmountRole, "amount"},
        {CreditRole, "credit"}};
}

QVariant AccountTransactionModel::roleData(const AccountTransactionRow &row, int role) const
{
    switch (role) {
    case IdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case AmountRole:
        return row.amount;
    case CreditRole:
        return row.credit;
    default:
        return {};
    }
}

// The count is compared around setRows, so eight rows replaced by eight others emit no
// countChanged.
void AccountTransactionModel::show(const QList<AccountTransactionRow> &rows)
{
    const int before = count();
    setRows(rows);
    if (count() != before)
        emit countChanged();
}

AccountWorkspaceModel::AccountWorkspaceModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::wallet, ChangeSet::settings, ChangeSet::session}, parent)
{
}

QString AccountWorkspaceModel::balanceText() const
{
    return QStringLiteral("¥") + money::format(_provider ? _provider->session().wallet.walletBalance : 0.0);
}

QString AccountWorkspaceModel::frozenText() const
{
    return QStringLiteral("¥") + money::format(_provider ? _provider->session().wallet.walletFrozen : 0.0);
}

bool AccountWorkspaceModel::frozenShown() const
{
    return _provider && money::isPositive(_provider->session().wallet.walletFrozen);
}

QString AccountWorkspaceModel::themeName() const
{
    // Without a provider the name falls back to light, not to the system choice.
    return account_text::themeName(_provider ? _provider->settings().themeMode : ThemeMode::light);
}

QStringList AccountWorkspaceModel::themeChoices() const
{
    // The order must match the codes pickTheme takes: 0 system, 1 light, 2 dark.
    return {account_text::themeName(ThemeMode::system), account_text::themeName(ThemeMode::light),
        account_text::themeName(ThemeMode::dark)};
}

void AccountWorkspaceModel::pickTheme(int code)
{
    // A code outside 0 to 2, such as -1 or 3, is dropped before the conversion.
    if (_provider && code >= 0 && code <= 2)
        fireAndForget(_provider->setThemeMode(theme_mode::fromCode(code)), "theme");
}

void AccountWorkspaceModel::setNotifications(bool on)
{
    if (_provider)
        fireAndForget(_provider->setNotificationsEnabled(on), "notifications setting");
}

void AccountWorkspaceModel::setReadReceipts(bool on)
{
    if (_provider)
        fireAndForget(_provider->setReadReceiptsEnabled(on), "read receipts setting");
}

void AccountWorkspaceModel::signOut()
{
    if (_provider)
        _provider->logout();
}

void AccountWorkspaceModel::_reread()
{
    QList<AccountTransactionRow> rows;
    if (_provider) {
        const QList<WalletTransaction> &list = _provider->session().wallet.transactionList;
        keyed_rows::OccurrenceKeys keys;
        // QList::first needs a length within the list, hence the minimum: 3 entries give 3 rows,
        // 20 give 8. The rows come from the head of the list, in its order.
        for (const WalletTransaction &tx : list.first(std::min<qsizetype>(list.size(), kRecentTransactions))) {
            rows.append({keys.next(tx.id), tx.id, tx.title, account_text::transactionSubtitle(tx), account_text::signedAmount(tx.amount),
                money::isPositive(tx.amount)});
        }
    }
    // Without a provider the rows are empty here, which clears the list. They are replaced before
    // changed goes out, so its handlers find the new ones.
    _transactions.show(rows);
    emit changed();
}
