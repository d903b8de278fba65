#include "mobile/models/payout_account.h"

#include "mobile/models/json_reader.h"

using namespace Qt::StringLiterals;

PayoutMethodType payoutMethodTypeFromCode(qint64 code)
{
    switch (code) {
    case 2:
        return PayoutMethodType::wechatQr;
    case 3:
        return PayoutMethodType::bankCard;
    case 4:
        return PayoutMethodType::usdt;
    default:
        return PayoutMethodType::alipay;
    }
}

int payoutMethodTypeCode(PayoutMethodType type)
{
    return static_cast<int>(type) + 1;
}

namespace {

QString asciiDigits(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    }
    return out;
}

// The first character, keeping a surrogate pair whole.
QString firstCharacter(const QString &text)
{
    if (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return text.left(2);
    return text.left(1);
}

qsizetype characterCount(const QString &text)
{
    return static_cast<qsizetype>(text.toUcs4().size());
}

} // namespace

QString PayoutAccount::maskAccount(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString name = text.left(at);
        const QString rest = text.mid(at);
        if (characterCount(name) > 1)
            return firstCharacter(name) + u"***"_s + rest;
        return u"*"_s + rest;
    }
    const QString digits = asciiDigits(text);
    if (digits.size() >= 7)
        return digits.left(3) + u"****"_s + digits.right(4);
    return text;
}

QString PayoutAccount::maskCard(const QString &text)
{
    const QString digits = asciiDigits(text);
    if (digits.size() >= 4)
        return u"**** "_s + digits.right(4);
    return digits;
}

QString PayoutAccount::maskAddress(const QString &text)
{
    if (text.size() >= 13)
        return text.left(6) + u"..."_s + text.right(4);
    return text;
}

QString PayoutAccount::title() const
{
    if (!holderName.isEmpty())
        return holderName;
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

QString PayoutAccount::subtitle() const
{
    switch (type) {
    case PayoutMethodType::alipay:
        return maskAccount(account);
    case PayoutMethodType::wechatQr:
        return u"已上传收款码"_s;
    case PayoutMethodType::bankCard:
        return bankName.isEmpty() ? maskCard(account) : bankName + u" · "_s + maskCard(account);
    case PayoutMethodType::usdt:
        break;
    }
    return network.isEmpty() ? maskAddress(account) : network + u" · "_s + maskAddress(account);
}

QString PayoutAccount::destinationLabel() const
{
    switch (type) {
    case PayoutMethodType::alipay:
        return u"支付宝（"_s + maskAccount(account) + u"）"_s;
    case PayoutMethodType::wechatQr:
        return holderName.isEmpty() ? u"微信收款码"_s : u"微信收款码（"_s + holderName + u"）"_s;
    case PayoutMethodType::bankCard:
        return bankName + u"（"_s + maskCard(account) + u"）"_s;
    case PayoutMethodType::usdt:
        break;
    }
    return u"USDT-"_s + network + u"（"_s + maskAddress(account) + u"）"_s;
}

PayoutAccount accountFromJson(const QJsonObject &o)
{
    PayoutAccount a;
    a.id = json::anyText(o, "id"_L1);
    a.type = payoutMethodTypeFromCode(json::integer(o, "type"_L1, 1));
    a.holderName = json::text(o, "holder_name"_L1);
    a.account = json::text(o, "account"_L1);
    a.bankName = json::text(o, "bank_name"_L1);
    a.network = json::text(o, "network"_L1);
    const QString qr = json::text(o, "qr_image"_L1);
    if (!qr.isEmpty())
        a.qrImage = qr;
    a.isDefault = json::isTrue(o, "is_default"_L1);
    return a;
}

QJsonObject payoutAccountBody(const PayoutAccount &account)
{
    QJsonObject body;
    body.insert("type"_L1, payoutMethodTypeCode(account.type));
    body.insert("holder_name"_L1, account.holderName);
    body.insert("account"_L1, account.type == PayoutMethodType::wechatQr ? QString() : account.account);
    body.insert("bank_name"_L1, account.bankName);
    body.insert("network"_L1, account.network);
    body.insert("qr_image"_L1, account.qrImage.value_or(QString()));
    body.insert("is_default"_L1, account.isDefault);
    return body;
}
