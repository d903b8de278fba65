/*
 * Feeds the wallet page from the provider's session. `_reread` hands the transaction and
 * withdrawal lists to two row models and then emits `changed`, on which the balance texts are read
 * again. Row texts are formatted in `roleData`, when a view asks for them, while `show` only
 * decides which rows are new or different. Refresh and paging are coroutines started through
 * `fireAndForget`; each keeps a QPointer to the model over its await, because the page may have
 * closed before the answer arrives. A page fetch is bracketed by `begin` and `finish` of the
 * paging gate.
 */
#include "wallet_screen_model.h"

#include "mobile/core/api/async.h"
#include "mobile/models/clock.h"
#include "mobile/models/money.h"
#include "mobile/providers/im_provider.h"

#include <QHash>

using namespace Qt::StringLiterals;

// ---- history ------------------------------------------------------------------------------------------

QHash<int, QByteArray> WalletHistoryModel::roleNames() const
{
    return {{IdRole, "txId"}, {TitleRole, "title"}, {SublineRole, "subline"}, {TimeRole, "time"},
        {AmountRole, "amountText"}, {CreditRole, "credit"}};
}

QVariant WalletHistoryModel::roleData(const WalletHistoryRow &shown, int role) const
{
    const WalletTransaction &row = shown.tx;
    switch (role) {
    case IdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SublineRole:
        return walletrules::transactionSublineLead(row);
    case TimeRole:
        return walletrules::rowTime(row.createdAt);
    case AmountRole:
        return walletrules::transactionAmountText(row);
    case CreditRole:
        return walletrules::isCredit(row);
    default:
        return {};
    }
}

// The id is not compared, because two entries meet here under one row key and that key is made
// from the id.
QList<int> WalletHistoryModel::rolesThatDiffer(const WalletTransaction &shown, const WalletTransaction &next)
{
    // Field by field: the texts are only formatted for the rows that are drawn.
    QList<int> roles;
    if (shown.title != next.title)
        roles.append(TitleRole);
    if (shown.subtitle != next.subtitle)
        roles.append(SublineRole);
    if (shown.createdAt != next.createdAt)
        roles.append(TimeRole);
    // One amount feeds two roles: the text and the credit flag are both reported, since a new
    // amount may also change its sign.
    if (shown.amount != next.amount) {
        roles.append(AmountRole);
        roles.append(CreditRole);
    }
    return roles;
}

void WalletHistoryModel::show(const QList<WalletTransaction> &list, bool appendedOnly)
{
    const int before = count();
    const qsizetype shown = qsizetype(rows().size());
    // `keys` may hold the new rows' keys alone, so `from` is the list index its first key belongs
    // to. With 40 rows shown and 60 entries in the list, entry 40 takes `keys.at(0)` and entry 59
    // takes `keys.at(19)`.
    const auto make = [&list](const QStringList &keys, qsizetype from) {
        return [&list, &keys, from](qsizetype i, qsizetype) { return WalletHistoryRow{keys.at(i - from), list[i]}; };
    };
    QStringList keys;
    // A list shorter than what is shown cannot be an append, whatever the caller says, and goes
    // through the diff.
    if (appendedOnly && list.size() >= shown) {
        keys.reserve(list.size() - shown);
        // `_keys` still counts the ids of the rows above, so an id that turns up again on an older
        // page gets a key of its own instead of that of a shown row.
        for (qsizetype i = shown; i < list.size(); ++i)
            keys.append(_keys.next(list[i].id));
        appendKeyed(
            list.size(), [&keys, shown](qsizetype i) -> const QString & { return keys.at(i - shown); },
            make(keys, shown));
    } else {
        // The whole list is keyed again from its first entry. Without the reset each known id
        // would count as one more occurrence, and unchanged rows would get new keys.
        _keys.reset();
        keys.reserve(list.size());
        for (const WalletTransaction &tx : list)
            keys.append(_keys.next(tx.id));
        applyKeyed(
            list.size(), [&keys](qsizetype i) -> const QString & { return keys.at(i); }, make(keys, 0),
            [&list](WalletHistoryRow &row, qsizetype i, qsizetype) {
                // The comparison has to come before the assignment; afterwards the row would equal
                // the entry and no role would be reported.
                QList<int> roles = rolesThatDiffer(row.tx, list[i]);
                if (!roles.isEmpty())
                    row.tx = list[i];
                return roles;
            });
    }
    if (count() != before)
        emit countChanged();
}

QVariant WithdrawalListModel::roleData(const WithdrawalRow &row, int role) const
{
    switch (role) {
    case TitleRole:
        return walletrules::withdrawTitle(row.request);
    case SublineRole:
        return walletrules::withdrawSublineLead(row.request);
    case TimeRole:
        return walletrules::rowTime(row.request.createdAt);
    case AmountRole:
        return walletrules::withdrawAmountText(row.request);
    case IconRole:
        // The icon depends on the request's status and its payout status together, so a change of
        // either can alter it.
        return iconName(walletrules::withdrawStatusView(row.request.status, row.request.payoutStatus).icon);
    default:
        return {};
    }
}

// ---- withdrawals --------------------------------------------------------------------------------------

QHash<int, QByteArray> WithdrawalListModel::roleNames() const
{
    return {{TitleRole, "title"}, {SublineRole, "subline"}, {TimeRole, "time"}, {AmountRole, "amountText"},
        {IconRole, "iconName"}};
}

QString WithdrawalListModel::iconName(walletrules::WithdrawIcon icon)
{
    switch (icon) {
    case walletrules::WithdrawIcon::hourglass:
        return u"hourglass_empty"_s;
    case walletrules::WithdrawIcon::cross:
        return u"cancel"_s;
    case walletrules::WithdrawIcon::sync:
        return u"sync"_s;
    case walletrules::WithdrawIcon::error:
        return u"error"_s;
    // This case leaves the switch for the return below it, which also serves a value outside the
    // enum.
    case walletrules::WithdrawIcon::check:
        break;
    }
    return u"check_circle"_s;
}

void WithdrawalListModel::show(const QList<WithdrawRequest> &list)
{
    const int before = count();
    QList<WithdrawalRow> rows;
    rows.reserve(list.size());
    // A counter local to the call is enough here: every call keys the full list from the top and
    // replaces all rows.
    keyed_rows::OccurrenceKeys keys;
    for (const WithdrawRequest &r : list) {
        // The free text stands last, so a '|' inside it cannot be mistaken for the end of the time
        // or the amount. The status is left out on purpose of identity: a request keeps its key
        // while its status moves on.
        const QString identity = QString::number(r.createdAt.toMSecsSinceEpoch()) + u'|'
            + QString::number(money::toFen(r.amount)) + u'|' + r.payoutSnapshot;
        rows.append({keys.next(identity), r});
    }
    setRows(rows);
    if (count() != before)
        emit countChanged();
}

// ---- page ---------------------------------------------------------------------------------------------

WalletScreenModel::WalletScreenModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::wallet, ChangeSet::session}, parent)
{
}

WalletScreenModel::WalletScreenModel(ImProvider *provider, QObject *parent)
    : WalletScreenModel(parent)
{
    // The delegated constructor has finished by now, so both lists exist and a `_reread` caused by
    // this call reaches this class's override.
    setProvider(provider);
}

void WalletScreenModel::_reread()
{
    if (!_provider) {
        _history.show({}, false);
        _withdrawals.show({});
        // Forgetting the provider makes the next list a diff, even when its revision number
        // happens to match the stored one.
        _historyOf = nullptr;
        emit changed();
        return;
    }
    const WalletState &w = _provider->session().wallet;
    // This must be worked out before the two fields are overwritten below. Revisions are only
    // comparable within one provider: two providers may both stand at 3 with different histories.
    // A provider destroyed meanwhile reads as null in the QPointer, so a new one at the same
    // address is not taken for it.
    const bool appendedOnly = _historyOf == _provider && w.transactionRevision == _historyRevision;
    _history.show(w.transactionList, appendedOnly);
    _historyRevision = w.transactionRevision;
    _historyOf = _provider;
    _withdrawals.show(w.withdrawalList);
    emit changed();
}

QString WalletScreenModel::balanceText() const
{
    return money::format(_provider ? _provider->walletBalance() : 0.0);
}

QString WalletScreenModel::frozenLine() const
{
    return walletrules::frozenLine(_provider ? _provider->walletFrozen() : 0.0).value_or(QString());
}

QString WalletScreenModel::accountsLine() const
{
    return walletrules::payoutAccountsLine(
        _provider ? _provider->session().wallet.payoutAccountList.size() : 0);
}

void WalletScreenModel::refresh()
{
    fireAndForget(refreshNow(), "wallet refresh");
}

QCoro::Task<void> WalletScreenModel::refreshNow()
{
    if (!_provider)
        co_return;
    const QPointer<WalletScreenModel> self(this);
    _refreshing = true;
    emit refreshingChanged();
    const std::optional<QString> error = co_await _provider->pullRefreshWallet();
    if (!self)
        co_return;
    // The flag falls before `notice` and `refreshed` go out, so their handlers already see the
    // refresh as over.
    _refreshing = false;
    emit refreshingChanged();
    if (error)
        emit notice(*error);
    emit refreshed();
}

void WalletScreenModel::scrolled(bool attached, double remaining)
{
    if (!_provider || !_paging.shouldFetch(attached, remaining, Clock::now()))
        return;
    fireAndForget(loadOlderNow(), "older wallet page");
}

QCoro::Task<void> WalletScreenModel::loadOlderNow()
{
    // Without a provider the gate is not begun at all, so it cannot be left waiting for a
    // `finish`. A direct call passes the same gate as one that comes from scrolling.
    if (!_provider || !_paging.begin(_provider->walletAtEnd()))
        co_return;
    const QPointer<WalletScreenModel> self(this);
    const QPointer<ImProvider> provider(_provider);
    const PageResult result = co_await provider->loadOlderWallet();
    if (!self)
        co_return;
    // `_paging` is a member, so the gate may be finished only after the check that the model is
    // still alive.
    switch (_paging.finish(result.added, result.error, Clock::now())) {
    case walletrules::OlderPagingGate::After::showError:
        emit notice(result.error.value_or(ImProvider::kOlderWalletFailed));
        break;
    case walletrules::OlderPagingGate::After::checkAgain:
        emit olderAdded();
        break;
    case walletrules::OlderPagingGate::After::nothing:
        break;
    }
}
