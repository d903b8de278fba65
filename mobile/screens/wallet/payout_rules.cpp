#include "payout_rules.h"

using namespace Qt::StringLiterals;

namespace payoutrules {

const QList<PayoutMethodType> &methods()
{
    static const QList<PayoutMethodType> all{PayoutMethodType::alipay, PayoutMethodType::wechatQr,
        PayoutMethodType::bankCard, PayoutMethodType::usdt};
    return all;
}

QString methodLabel(PayoutMethodType type)
{
    switch (type) {
    case PayoutMethodType::alipay:
        return u"支付宝"_s;
    case PayoutMethodType::wechatQr:
        return u"微信收款码"_s;
    case PayoutMethodType::bankCard:
        return u"银行卡"_s;
    case PayoutMethodType::usdt:
        break;
    }
    return u"USDT"_s;
}

quint32 methodColor(PayoutMethodType type)
{
    switch (type) {
    case PayoutMethodType::alipay:
        return 0xFF1677FF;
    case PayoutMethodType::wechatQr:
        return 0xFF07C160;
    case PayoutMethodType::bankCard:
        return 0xFFFF9800;
    case PayoutMethodType::usdt:
        break;
    }
    return 0xFF26A17B;
}

QString pageTitle(PayoutMethodType type, bool editing)
{
    return (editing ? u"编辑"_s : u"绑定"_s) + methodLabel(type);
}

QString unbindQuestion(PayoutMethodType type)
{
    return u"确定解除"_s + methodLabel(type) + u"账户绑定？"_s;
}

QString savedText(bool editing)
{
    return editing ? u"收款账户已更新"_s : u"收款账户已绑定"_s;
}

QString initialNetwork(const std::optional<PayoutAccount> &edited)
{
    if (edited && !edited->network.isEmpty())
        return edited->network;
    return u"TRC20"_s;
}

QString addressHint(const QString &network)
{
    return network == u"TRC20"_s ? u"T 开头的 TRC20 地址"_s : u"0x 开头的 ERC20 地址"_s;
}

bool isOnlyAccount(bool editing, qsizetype accountCount)
{
    return editing ? accountCount <= 1 : accountCount == 0;
}

DefaultSwitch defaultSwitch(bool onlyAccount, bool isDefault)
{
    if (onlyAccount)
        return {true, false, u"当前仅有这一个账户，将作为默认"_s};
    return {isDefault, true, u"提现时优先使用该账户"_s};
}

FormErrors checkForm(PayoutMethodType type, const QString &name, const QString &account, const QString &bank,
    const QString &network)
{
    const auto required = [](const QString &text, const QString &label) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return u"请填写"_s + label;
        return std::nullopt;
    };
    FormErrors errors;
    switch (type) {
    case PayoutMethodType::alipay:
        errors.name = required(name, u"真实姓名"_s);
        if (!isAlipayAccount(account.trimmed()))
            errors.account = u"请填写手机号或邮箱"_s;
        break;
    case PayoutMethodType::wechatQr:
        break;
    case PayoutMethodType::bankCard:
        errors.name = required(name, u"持卡人姓名"_s);
        errors.bank = required(bank, u"开户银行"_s);
        if (!isCardNumber(cleanCardNumber(account)))
            errors.account = u"请填写 16-19 位银行卡号"_s;
        break;
    case PayoutMethodType::usdt:
        if (!isUsdtAddress(network, account.trimmed()))
            errors.account
                = network == u"TRC20"_s ? u"请填写有效的 TRC20 地址"_s : u"请填写有效的 ERC20 地址"_s;
        break;
    }
    return errors;
}

QString savedNetwork(PayoutMethodType type, const QString &network)
{
    return type == PayoutMethodType::usdt ? network : QString();
}

} // namespace payoutrules
