#pragma once

#include "mobile/models/payout_account.h"

#include <QList>
#include <QString>
#include <optional>

// The rules of the payout account list and the binding page.
namespace payoutrules {

// The methods in the order the picker lists them.
const QList<PayoutMethodType> &methods();
QString methodLabel(PayoutMethodType type); // "支付宝", "微信收款码", "银行卡", "USDT"
quint32 methodColor(PayoutMethodType type); // 0xAARRGGBB

// The binding page's title: "绑定银行卡" for a new account, "编辑银行卡" when editing.
QString pageTitle(PayoutMethodType type, bool editing);
// The question of the unbind dialog: "确定解除支付宝账户绑定？".
QString unbindQuestion(PayoutMethodType type);
QString savedText(bool editing); // "收款账户已绑定" / "收款账户已更新"

// The network a form starts with: the edited account's when it has one, else "TRC20".
QString initialNetwork(const std::optional<PayoutAccount> &edited);
QString addressHint(const QString &network);

// Whether the account is or stays the user's only one: for a new account, no account exists yet;
// when editing, at most one exists. Such an account is always saved as the default.
bool isOnlyAccount(bool editing, qsizetype accountCount);
struct DefaultSwitch {
    bool on = false;
    bool enabled = true;
    QString note;
    bool operator==(const DefaultSwitch &) const = default;
};
DefaultSwitch defaultSwitch(bool onlyAccount, bool isDefault);
// The flag the save sends.
inline bool savedDefault(bool onlyAccount, bool isDefault)
{
    return onlyAccount || isDefault;
}

// The form checks, run when saving; each field shows its own text under it. A WeChat form has none
// (the state object refuses a missing picture itself).
struct FormErrors {
    std::optional<QString> name;
    std::optional<QString> bank;
    std::optional<QString> account;
    bool ok() const { return !name && !bank && !account; }
    bool operator==(const FormErrors &) const = default;
};
FormErrors checkForm(PayoutMethodType type, const QString &name, const QString &account, const QString &bank,
    const QString &network);

// The network the save passes: the chosen one for USDT, the empty text for the other methods.
QString savedNetwork(PayoutMethodType type, const QString &network);

} // namespace payoutrules
