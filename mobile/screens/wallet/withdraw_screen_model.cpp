/*
 * Runs a withdrawal from the typed amount to the sent request. `submit` checks the input and
 * stores account and amount in `_pending`, the page asks the user, and `confirm` sends that stored
 * pair or `decline` drops it. `_busy` covers the time of the request and blocks both `submit` and
 * `confirmNow`. Account changes pass through `_reread`, which settles the selection before the
 * list is shown.
 */
#include "withdraw_screen_model.h"

#include "mobile/core/api/async.h"
#include "mobile/models/money.h"
#include "mobile/providers/im_provider.h"
#include "wallet_input.h"
#include "wallet_rules.h"

using namespace Qt::StringLiterals;

WithdrawScreenModel::WithdrawScreenModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::wallet, ChangeSet::session}, parent)
{
}

WithdrawScreenModel::WithdrawScreenModel(ImProvider *provider, QObject *parent) : WithdrawScreenModel(parent)
{
    setProvider(provider);
}

void WithdrawScreenModel::_reread()
{
    const QList<PayoutAccount> accounts = _provider ? _provider->payoutAccounts() : QList<PayoutAccount>();
    // The previous choice goes in and the valid one comes out. It has to be settled before `show`,
    // which receives it along with the accounts.
    _selected = walletrules::chooseWithdrawAccount(accounts, _selected);
    _accounts.show(accounts, _selected);
    emit changed();
}

QString WithdrawScreenModel::balanceLine() const
{
    return u"可提现余额 ¥"_s + money::format(_provider ? _provider->walletBalance() : 0.0);
}

bool WithdrawScreenModel::canFillAll() const
{
    return walletrules::canFillAll(_provider ? _provider->walletBalance() : 0.0);
}

void WithdrawScreenModel::setAmountText(const QString &text)
{
    // An equal text emits nothing, which ends the round trip when a text field is bound to the
    // property in both directions.
    if (text == _amount)
        return;
    _amount = text;
    emit amountTextChanged();
}

QVariantMap WithdrawScreenModel::filterAmount(const QString &text, int caret)
{
    const walletinput::Edit edit = walletinput::keepAmountCharacters(text, caret);
    return {{u"text"_s, edit.text}, {u"caret"_s, int(edit.caret)}};
}

void WithdrawScreenModel::select(const QString &accountId)
{
    // An id the provider does not know leaves the current selection as it is.
    if (!_provider || !_provider->payoutAccountById(accountId))
        return;
    _selected = accountId;
    _reread();
}

void WithdrawScreenModel::fillAll()
{
    if (canFillAll())
        setAmountText(walletrules::fillAllText(_provider->walletBalance()));
}

void WithdrawScreenModel::submit()
{
    if (!_provider || _busy)
        return;
    const walletrules::WithdrawCheck check
        = walletrules::checkWithdraw(_provider->payoutAccounts(), _selected, _amount, _provider->walletBalance());
    if (check.error) {
        emit notice(*check.error);
        return;
    }
    // What the user confirms is what goes, whatever changes on the page while the question is open.
    _pending = Pending{check.account.id, check.amount};
    emit confirmRequested(u"确认提现"_s, walletrules::withdrawConfirmText(check.amount, check.account));
}

void WithdrawScreenModel::decline()
{
    _pending.reset();
}

void WithdrawScreenModel::confirm()
{
    fireAndForget(confirmNow(), "withdrawal");
}

QCoro::Task<void> WithdrawScreenModel::confirmNow()
{
    if (!_provider || _busy || !_pending)
        co_return;
    const Pending pending = *_pending;
    // The pair is copied and cleared before the await, so a second confirmation finds nothing to
    // send, even after `_busy` has fallen again.
    _pending.reset();
    const QPointer<WithdrawScreenModel> self(this);
    _busy = true;
    emit busyChanged();
    const std::optional<QString> error = co_await _provider->withdrawWallet(pending.accountId, pending.amount);
    if (!self)
        co_return;
    // The page is idle again before the outcome is announced, so a handler of `notice` or
    // `succeeded` may submit anew.
    _busy = false;
    emit busyChanged();
    if (error)
        emit notice(*error);
    else
        emit succeeded(walletrules::withdrawSuccessText(pending.amount));
}
