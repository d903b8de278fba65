#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/models/occurrence_keys.h"
#include "mobile/models/wallet.h"
#include "mobile/screens/provider_bound_model.h"
#include "wallet_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>
#include <qcoro/qcorotask.h>

// One transaction of the history under its row key: the server's ids may be absent or repeat.
struct WalletHistoryRow {
    QString key;
    WalletTransaction tx;
};

// The wallet history as the page shows it, newest first, every transaction a row. Pages of older
// transactions only ever come at the end, so an append that leaves every shown row where it was is
// recognised as such and costs the new rows alone, however long the history already is.
class WalletHistoryModel : public KeyedRowModel<WalletHistoryRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by WalletScreenModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The subline is the second line before its time; the time is a role of its own.
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SublineRole, TimeRole, AmountRole, CreditRole };

    using KeyedRowModel::KeyedRowModel;
    int count() const { return keyedRowCount(); }
    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows to `list`. `appendedOnly` says that `list` is what was shown with entries added
    // at its end only (the caller knows it from the history's revision); anything else is diffed.
    void show(const QList<WalletTransaction> &list, bool appendedOnly);

signals:
    void countChanged();

protected:
    const QString &keyOf(const WalletHistoryRow &row) const override { return row.key; }
    QVariant roleData(const WalletHistoryRow &row, int role) const override;

private:
    static QList<int> rolesThatDiffer(const WalletTransaction &shown, const WalletTransaction &next);

    // The keys given to the shown rows so far, in order.
    keyed_rows::OccurrenceKeys _keys;
};

// The withdrawal requests, newest first. They carry no id of their own, so a row is known by what
// the request is (time, amount, destination) and by how many equal requests stand above it.
struct WithdrawalRow {
    QString key;
    WithdrawRequest request;
    bool operator==(const WithdrawalRow &) const = default;
};

class WithdrawalListModel : public KeyedRowModel<WithdrawalRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by WalletScreenModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, SublineRole, TimeRole, AmountRole, IconRole };

    using KeyedRowModel::KeyedRowModel;
    int count() const { return keyedRowCount(); }
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<WithdrawRequest> &list);

    static QString iconName(walletrules::WithdrawIcon icon);

signals:
    void countChanged();

protected:
    const QString &keyOf(const WithdrawalRow &row) const override { return row.key; }
    QVariant roleData(const WithdrawalRow &row, int role) const override;
};

// The wallet page: the balance card, the payout accounts row, the withdrawals and the history with
// its pull to refresh and its paging near the end. The page makes one model when it opens, so "the
// page is still shown" is "this model is alive".
class WalletScreenModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    // The bare balance with two decimals, as the card shows it under "账户余额（元）".
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    // "冻结中 ¥…", empty while nothing is frozen.
    Q_PROPERTY(QString frozenLine READ frozenLine NOTIFY changed)
    Q_PROPERTY(QString accountsLine READ accountsLine NOTIFY changed)
    Q_PROPERTY(WalletHistoryModel *transactions READ transactions CONSTANT)
    Q_PROPERTY(WithdrawalListModel *withdrawals READ withdrawals CONSTANT)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit WalletScreenModel(QObject *parent = nullptr);
    // For tests and benchmarks: a model over this provider at once.
    explicit WalletScreenModel(ImProvider *provider, QObject *parent = nullptr);

    QString balanceText() const;
    QString frozenLine() const;
    QString accountsLine() const;
    WalletHistoryModel *transactions() { return &_history; }
    WithdrawalListModel *withdrawals() { return &_withdrawals; }
    bool refreshing() const { return _refreshing; }
    const walletrules::OlderPagingGate &paging() const { return _paging; }

    // Pull to refresh; ends in `refreshed()`, after `notice` when it failed.
    Q_INVOKABLE void refresh();
    // On every change of the list's scroll position and once after its first frame: `remaining` is
    // how far the list can still scroll down. Fetches the next older page when the end is near.
    Q_INVOKABLE void scrolled(bool attached, double remaining);

    QCoro::Task<void> refreshNow();
    QCoro::Task<void> loadOlderNow();

signals:
    void changed();
    void refreshingChanged();
    void refreshed();
    // A short text for the page's snack bar.
    void notice(const QString &text);
    // Older rows were added: after the next frame the page reports its scroll position again, so
    // pages keep coming while the end of the list stays near.
    void olderAdded();

private:
    void _reread() override;

    WalletHistoryModel _history;
    WithdrawalListModel _withdrawals;
    walletrules::OlderPagingGate _paging;
    quint64 _historyRevision = 0;
    // The provider whose history the rows show: the history of another one is never an append.
    QPointer<ImProvider> _historyOf;
    bool _refreshing = false;
};
