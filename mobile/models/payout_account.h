#pragma once

#include "mobile/models/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// Wire code is the position plus one (1 to 4); any other code reads as alipay.
enum class PayoutMethodType { alipay, wechatQr, bankCard, usdt };

PayoutMethodType payoutMethodTypeFromCode(qint64 code);
int payoutMethodTypeCode(PayoutMethodType type);

// One destination for withdrawals.
struct PayoutAccount {
    QString id;
    PayoutMethodType type = PayoutMethodType::alipay;
    QString holderName;
    QString account; // Alipay account, card number or wallet address
    QString bankName;
    QString network; // USDT network, "TRC20" or "ERC20"
    std::optional<QString> qrImage; // payee QR picture address; never empty
    bool isDefault = false;

    QString title() const;
    QString subtitle() const;
    // The destination as the withdrawal confirmation names it.
    QString destinationLabel() const;

    static QString maskAccount(const QString &text);
    static QString maskCard(const QString &text);
    static QString maskAddress(const QString &text);

    bool operator==(const PayoutAccount &) const = default;
};

// The account forms, each matched against the whole text (a trailing line break does not pass).
// Digits are ASCII digits only: a full-width digit from an input method is no digit here.
bool isAlipayAccount(const QString &text); // an 11-digit phone number starting with 1, or an e-mail form
bool isCardNumber(const QString &text); // 16 to 19 digits
bool isUsdtAddress(const QString &network, const QString &text); // "TRC20" or "ERC20" address

// A card number without any blank, the ideographic space and other Unicode spaces included, since
// numbers are typed and pasted in groups.
QString cleanCardNumber(const QString &text);

// The input of a save as the state object sends it: holder and bank names trimmed, the network trimmed
// and upper-cased, the account trimmed and, for a card, without blanks.
PayoutAccount cleanedPayoutInput(PayoutAccount input);

// The state object's own checks on cleaned input, in order; the first failure's text, none when the
// account may be sent. The picture is `qrImage`.
std::optional<QString> validatePayout(const PayoutAccount &cleaned);

// Throws JsonKindError on a value of the wrong kind.
PayoutAccount accountFromJson(const QJsonObject &o);

// The body of the create and update requests: "type", "holder_name", "account" (always empty for a
// WeChat payee code), "bank_name", "network", "qr_image" (empty when there is none), "is_default".
// The id goes into the address, not the body.
OrderedJsonObject payoutAccountBody(const PayoutAccount &account);
