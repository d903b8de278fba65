#pragma once

#include "mobile/screens/provider_bound_model.h"
#include "payout_account_list_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <optional>
#include <qcoro/qcorotask.h>

// The withdrawal page: the amount, the account choice (re-run on every change of the accounts, so
// a deleted choice falls back to the default one), the checks of "提交审核" in their order, the
// confirmation and the request. The confirmed request goes once: a second "确认" while it runs, or a
// new "提交审核" meanwhile, sends nothing.
class WithdrawScreenModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString balanceLine READ balanceLine NOTIFY changed)
    Q_PROPERTY(bool canFillAll READ canFillAll NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY amountTextChanged)
    Q_PROPERTY(PayoutAccountListModel *accounts READ accounts CONSTANT)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit WithdrawScreenModel(QObject *parent = nullptr);
    explicit WithdrawScreenModel(ImProvider *provider, QObject *parent = nullptr);

    QString balanceLine() const;
    bool canFillAll() const;
    QString amountText() const { return _amount; }
    void setAmountText(const QString &text);
    PayoutAccountListModel *accounts() { return &_accounts; }
    QString selectedId() const { return _selected.value_or(QString()); }
    bool busy() const { return _busy; }

    Q_INVOKABLE static QVariantMap filterAmount(const QString &text, int caret);
    Q_INVOKABLE void select(const QString &accountId);
    // "全部": the whole balance with two decimals.
    Q_INVOKABLE void fillAll();
    // "提交审核": a check that fails ends in `notice`; otherwise `confirmRequested` with the question,
    // answered by `confirm` or `decline`.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void decline();
    QCoro::Task<void> confirmNow();

signals:
    void changed();
    void amountTextChanged();
    void busyChanged();
    void notice(const QString &text);
    void confirmRequested(const QString &title, const QString &text);
    // The request is under review: the page closes and its opener shows `snack`.
    void succeeded(const QString &snack);

private:
    struct Pending {
        QString accountId;
        double amount = 0.0;
    };
    void _reread() override;

    PayoutAccountListModel _accounts;
    std::optional<QString> _selected;
    QString _amount;
    std::optional<Pending> _pending;
    bool _busy = false;
};
