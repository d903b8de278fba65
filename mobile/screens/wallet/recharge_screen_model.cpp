#include "recharge_screen_model.h"

#include "mobile/core/api/async.h"
#include "mobile/models/money.h"
#include "mobile/providers/im_provider.h"
#include "wallet_input.h"
#include "wallet_rules.h"

using namespace Qt::StringLiterals;

RechargeScreenModel::RechargeScreenModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::wallet, ChangeSet::session}, parent)
{
}

RechargeScreenModel::RechargeScreenModel(ImProvider *provider, QObject *parent) : RechargeScreenModel(parent)
{
    setProvider(provider);
}

QString RechargeScreenModel::balanceLine() const
{
    return u"当前余额 ¥"_s + money::format(_provider ? _provider->walletBalance() : 0.0);
}

void RechargeScreenModel::setAmountText(const QString &text)
{
    if (text == _amount)
        return;
    _amount = text;
    emit amountTextChanged();
}

QStringList RechargeScreenModel::presetLabels()
{
    QStringList out;
    for (const int yuan : walletrules::rechargePresets())
        out.append(walletrules::presetLabel(yuan));
    return out;
}

int RechargeScreenModel::selectedPreset() const
{
    const QList<int> &presets = walletrules::rechargePresets();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        if (walletrules::isPresetSelected(_amount, presets[i]))
            return int(i);
    }
    return -1;
}

QVariantMap RechargeScreenModel::filterAmount(const QString &text, int caret)
{
    const walletinput::Edit edit = walletinput::keepAmountCharacters(text, caret);
    return {{u"text"_s, edit.text}, {u"caret"_s, int(edit.caret)}};
}

void RechargeScreenModel::choosePreset(int index)
{
    const QList<int> &presets = walletrules::rechargePresets();
    if (index < 0 || index >= presets.size())
        return;
    setAmountText(walletrules::presetText(presets[index]));
}

void RechargeScreenModel::submit()
{
    fireAndForget(submitNow(), "recharge");
}

QCoro::Task<void> RechargeScreenModel::submitNow()
{
    if (_busy || !_provider)
        co_return;
    const walletrules::AmountCheck check = walletrules::checkRecharge(_amount);
    if (check.error) {
        emit notice(*check.error);
        co_return;
    }
    const QPointer<RechargeScreenModel> self(this);
    _busy = true;
    emit busyChanged();
    const std::optional<QString> error = co_await _provider->rechargeWallet(check.amount);
    if (!self)
        co_return;
    _busy = false;
    emit busyChanged();
    if (error)
        emit notice(*error);
    else
        emit succeeded(walletrules::rechargeSuccessText(check.amount));
}
