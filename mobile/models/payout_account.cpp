/*
 * Reads, cleans, checks, masks and writes withdrawal destinations. Input to be saved is meant to
 * pass through cleanedPayoutInput, then validatePayout, then payoutAccountBody; the checks compare
 * exact forms and rely on the cleaning before them. Accounts from the server enter through
 * accountFromJson, which does not run those checks. The display methods pick the mask by the
 * account's type and leave the stored value unchanged.
 */
#include "mobile/models/payout_account.h"

#include "mobile/models/json_reader.h"

#include <QRegularExpression>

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
    // Must stay the inverse of the switch above: usdt is at position 3 and gives 4, so reordering
    // the enumerators would break the pair.
    return static_cast<int>(type) + 1;
}

namespace {

QString asciiDigits(const QString &text)
{
    // QChar::isDigit would also accept digits of other scripts. Separators are dropped: "12-34 5"
    // gives "12345".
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
    // Three leading and four trailing digits are kept, and with fewer than seven the two parts
    // would overlap. "12345678901" gives "123****8901".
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
    // Counted in characters, so that a character outside the basic plane is never cut in half.
    const QList<uint> chars = text.toUcs4();
    // Six and four characters are kept around three dots, so from 13 characters on the result is
    // never longer than the input and at least three are hidden.
    if (chars.size() >= 13) {
        const auto *data = reinterpret_cast<const char32_t *>(chars.constData());
        return QString::fromUcs4(data, 6) + u"..."_s + QString::fromUcs4(data + chars.size() - 4, 4);
    }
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
        // Without a bank name the separator goes too, so the line does not start with it.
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

namespace {

bool wholeMatch(const QRegularExpression &re, const QString &text)
{
    // hasMatch alone accepts a partial match; it means the whole text only because the callers'
    // patterns come from anchored.
    return re.match(text).hasMatch();
}

QRegularExpression anchored(const QString &pattern, QRegularExpression::PatternOptions options = {})
{
    // A closing dollar sign would also match before a final line break; anchoredPattern does not.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), options);
}

} // namespace

bool isAlipayAccount(const QString &text)
{
    static const QRegularExpression phone = anchored(u"1[0-9]{10}"_s);
    // "No blank" means any blank, the ideographic space included.
    static const QRegularExpression mail
        = anchored(u"[^@\\s]+@[^@\\s]+\\.[^@\\s]+"_s, QRegularExpression::UseUnicodePropertiesOption);
    return wholeMatch(phone, text) || wholeMatch(mail, text);
}

bool isCardNumber(const QString &text)
{
    static const QRegularExpression card = anchored(u"[0-9]{16,19}"_s);
    return wholeMatch(card, text);
}

bool isUsdtAddress(const QString &network, const QString &text)
{
    static const QRegularExpression trc20 = anchored(u"T[1-9A-HJ-NP-Za-km-z]{33}"_s);
    static const QRegularExpression erc20 = anchored(u"0x[a-fA-F0-9]{40}"_s);
    // Case counts here, so "trc20" is refused unless cleanedPayoutInput has upper-cased it.
    if (network == u"TRC20"_s)
        return wholeMatch(trc20, text);
    if (network == u"ERC20"_s)
        return wholeMatch(erc20, text);
    return false;
}

QString cleanCardNumber(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Only blanks go; a hyphen stays and makes isCardNumber refuse the number.
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

PayoutAccount cleanedPayoutInput(PayoutAccount input)
{
    input.holderName = input.holderName.trimmed();
    input.bankName = input.bankName.trimmed();
    input.network = input.network.trimmed().toUpper();
    input.account = input.account.trimmed();
    // Alipay and USDT accounts keep inner blanks, which their form checks then refuse instead of
    // the parts being silently joined.
    if (input.type == PayoutMethodType::bankCard)
        input.account = cleanCardNumber(input.account);
    return input;
}

std::optional<QString> validatePayout(const PayoutAccount &a)
{
    // isEmpty is enough only on trimmed input: a name of blanks alone would pass.
    switch (a.type) {
    case PayoutMethodType::alipay:
        if (a.holderName.isEmpty())
            return u"请填写真实姓名"_s;
        if (!isAlipayAccount(a.account))
            return u"请填写手机号或邮箱形式的支付宝账号"_s;
        return std::nullopt;
    case PayoutMethodType::wechatQr:
        if (a.qrImage.value_or(QString()).isEmpty())
            return u"请上传微信收款码"_s;
        return std::nullopt;
    case PayoutMethodType::bankCard:
        if (a.holderName.isEmpty())
            return u"请填写持卡人姓名"_s;
        if (a.bankName.isEmpty())
            return u"请填写开户银行"_s;
        if (!isCardNumber(a.account))
            return u"请填写 16-19 位银行卡号"_s;
        return std::nullopt;
    case PayoutMethodType::usdt:
        break;
    }
    // Settled before the address, because isUsdtAddress also answers false for an unknown network
    // and the address text would then mislead.
    if (a.network != u"TRC20"_s && a.network != u"ERC20"_s)
        return u"请选择 USDT 网络"_s;
    if (!isUsdtAddress(a.network, a.account))
        return a.network == u"TRC20"_s ? u"请填写有效的 TRC20 地址"_s : u"请填写有效的 ERC20 地址"_s;
    return std::nullopt;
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
    // Empty becomes none, which keeps qrImage never empty; payoutAccountBody turns none back into
    // empty.
    if (!qr.isEmpty())
        a.qrImage = qr;
    a.isDefault = json::isTrue(o, "is_default"_L1);
    return a;
}

OrderedJsonObject payoutAccountBody(const PayoutAccount &account)
{
    // The insertion order is the key order of the request text, so moving a line changes the body
    // sent.
    OrderedJsonObject body;
    body.insert("type"_L1, payoutMethodTypeCode(account.type));
    body.insert("holder_name"_L1, account.holderName);
    body.insert("account"_L1, account.type == PayoutMethodType::wechatQr ? QString() : account.account);
    body.insert("bank_name"_L1, account.bankName);
    body.insert("network"_L1, account.network);
    body.insert("qr_image"_L1, account.qrImage.value_or(QString()));
    body.insert("is_default"_L1, account.isDefault);
    return body;
}
