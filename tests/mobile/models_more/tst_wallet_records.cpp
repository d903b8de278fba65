/*
 * Checks the wallet data: payout accounts, transactions, withdrawals and red packets. For accounts
 * it follows the path of user input, from cleanedPayoutInput through validatePayout to
 * payoutAccountBody and back through accountFromJson, and also the masked texts shown for an
 * account. The reading tests build their input with jsonObject and expect defaults for missing
 * fields but JsonKindError for wrong kinds, even for keys whose value is not kept. Default times
 * come from the clock, which is pinned where they matter.
 */
#include "json_fixture.h"
#include "mobile/models/clock.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/payout_account.h"
#include "mobile/models/red_packet.h"
#include "mobile/models/wallet.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// A type stored in table cells needs a public default constructor, copy constructor and
// destructor, which PayoutAccount has to keep for these tables to compile.
Q_DECLARE_METATYPE(PayoutMethodType)
Q_DECLARE_METATYPE(PayoutAccount)

namespace {
// Contains a lower-case l, which base58 leaves out, so it serves for masking and reading but would
// not pass validatePayout.
const QString kTrcAddress = u"TXYZabcdefghijklmnopqrstuvwxyz1234"_s; // 34 characters
// Also 34 characters long; the l is gone and a fifth digit makes up for it.
const QString kValidTrc = u"TXYZabcdefghijkmnopqrstuvwxyz12345"_s; // base58: no 0, O, I or l
}

class TstWalletRecords : public QObject {
    Q_OBJECT
private slots:
    // Payout accounts

    void methodTypeCodes_data()
    {
        // Codes 1 to 4 name the four methods. The codes outside that range, and a missing type,
        // are read as alipay.
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<PayoutMethodType>("type");
        QTest::newRow("1") << QByteArray(R"({"type":1})") << PayoutMethodType::alipay;
        QTest::newRow("2") << QByteArray(R"({"type":2})") << PayoutMethodType::wechatQr;
        QTest::newRow("3") << QByteArray(R"({"type":3})") << PayoutMethodType::bankCard;
        QTest::newRow("4") << QByteArray(R"({"type":4})") << PayoutMethodType::usdt;
        QTest::newRow("0") << QByteArray(R"({"type":0})") << PayoutMethodType::alipay;
        QTest::newRow("5") << QByteArray(R"({"type":5})") << PayoutMethodType::alipay;
        QTest::newRow("absent") << QByteArray(R"({})") << PayoutMethodType::alipay;
    }
    void methodTypeCodes()
    {
        QFETCH(QByteArray, account);
        QFETCH(PayoutMethodType, type);
        QCOMPARE(accountFromJson(jsonObject(account.constData())).type, type);
    }

    void readsAccount()
    {
        // Empty texts are treated in two ways: network stays an empty text, while an empty
        // qr_image becomes no picture.
        const PayoutAccount a = accountFromJson(jsonObject(R"({"id": 3, "type": 3, "holder_name": "张三",
            "account": "6222021234567890", "bank_name": "招商银行", "network": "", "qr_image": "",
            "is_default": true})"));
        QCOMPARE(a,
            (PayoutAccount{u"3"_s, PayoutMethodType::bankCard, u"张三"_s, u"6222021234567890"_s,
                u"招商银行"_s, QString(), std::nullopt, true}));
        // An is_default of 1 is read as false without throwing, because only the JSON value true
        // counts.
        const PayoutAccount b = accountFromJson(jsonObject(R"({"id": "x", "qr_image": "/uploads/q.png",
            "is_default": 1})"));
        QCOMPARE(b.qrImage, std::optional<QString>(u"/uploads/q.png"_s));
        QVERIFY(!b.isDefault);
        QVERIFY(b.holderName.isEmpty() && b.account.isEmpty() && b.bankName.isEmpty());
    }

    void accountWrongKindFails_data()
    {
        QTest::addColumn<QByteArray>("account");
        QTest::newRow("type text") << QByteArray(R"({"type":"2"})");
        // A phone number sent as a JSON number throws. Only ids are accepted as either number or
        // text.
        QTest::newRow("account number") << QByteArray(R"({"account":13812345678})");
        QTest::newRow("qr_image bool") << QByteArray(R"({"qr_image":false})");
        QTest::newRow("holder_name list") << QByteArray(R"({"holder_name":[]})");
    }
    void accountWrongKindFails()
    {
        QFETCH(QByteArray, account);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, accountFromJson(jsonObject(account.constData())));
    }

    // A text with an @ is masked as an e-mail: a name of at most one character becomes *, a longer
    // one keeps its first character before ***. Otherwise the digits are collected, and when there
    // are enough the first three and last four remain around ****.
    void maskAccount_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("one-letter name") << u"a@example.com"_s << u"*@example.com"_s;
        QTest::newRow("empty name") << u"@example.com"_s << u"*@example.com"_s;
        QTest::newRow("longer name") << u"alice@example.com"_s << u"a***@example.com"_s;
        // The name ends at the first @, so it is "ab" here and "c@d" is kept as the rest.
        QTest::newRow("split at first @") << u"ab@c@d"_s << u"a***@c@d"_s;
        QTest::newRow("phone") << u"13812345678"_s << u"138****5678"_s;
        QTest::newRow("phone with hyphens") << u"138-1234-5678"_s << u"138****5678"_s;
        // Seven digits are just enough for three in front and four behind without using one twice.
        QTest::newRow("seven digits") << u"1234567"_s << u"123****4567"_s;
        QTest::newRow("five digits unchanged") << u"12345"_s << u"12345"_s;
        QTest::newRow("few digits keep the text") << u"ab-12"_s << u"ab-12"_s;
        QTest::newRow("empty") << QString() << QString();
        // Only ASCII digits are digits: a number typed in full width is not a phone number.
        QTest::newRow("full-width phone unchanged")
            << u"１３８１２３４５６７８"_s << u"１３８１２３４５６７８"_s;
        // The three full-width digits are left out, which leaves 13845678, and the mask is made
        // from these eight.
        QTest::newRow("full-width digits dropped") << u"138１２３45678"_s << u"138****5678"_s;
        // The emoji takes two UTF-16 units in a QString. It has to count as one character, or the
        // mask would keep half of it.
        QTest::newRow("name outside the basic plane") << u"😀x@mail.com"_s << u"😀***@mail.com"_s;
        QTest::newRow("one character outside the basic plane") << u"😀@mail.com"_s << u"*@mail.com"_s;
    }
    void maskAccount()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(PayoutAccount::maskAccount(in), out);
    }

    // Only ASCII digits are collected, and the last four are shown after four stars. The number of
    // stars is fixed and says nothing about the length of the card number.
    void maskCard_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("with blanks") << u"6222 0212 3456 7890"_s << u"**** 7890"_s;
        QTest::newRow("four digits") << u"7890"_s << u"**** 7890"_s;
        // With fewer than four digits there are no stars: the three digits found are returned
        // alone.
        QTest::newRow("three digits and letters") << u"a1b2c3"_s << u"123"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("full-width digits are no digits")
            << u"６２２２０２１２３４５６７８９０"_s << QString();
        // Only 6222 remains after the full-width digits are dropped, so the front of the number is
        // shown as its last four.
        QTest::newRow("full-width tail") << u"6222０２１２３４５６７８９０"_s << u"**** 6222"_s;
    }
    void maskCard()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(PayoutAccount::maskCard(in), out);
    }

    // Up to 12 characters stay as they are. From 13 on, the first six and the last four are joined
    // by three dots, so TABCDEFGHIJKL becomes TABCDE...IJKL.
    void maskAddress_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("12 unchanged") << u"TABCDEFGHIJK"_s << u"TABCDEFGHIJK"_s;
        QTest::newRow("13 masked") << u"TABCDEFGHIJKL"_s << u"TABCDE...IJKL"_s;
        QTest::newRow("34") << kTrcAddress << u"TXYZab...1234"_s;
        // Counted in characters: a character outside the basic plane is never cut in half.
        QTest::newRow("12 characters, 13 code units") << u"😀BCDEFGHIJKL"_s << u"😀BCDEFGHIJKL"_s;
        // The first six characters take seven code units here, so a plain left(6) would cut the
        // emoji in two.
        QTest::newRow("13 characters with one outside the basic plane")
            << u"ABCDE😀GHIJKLM"_s << u"ABCDE😀...JKLM"_s;
        QTest::newRow("last four keep a whole character") << u"ABCDEFGHIJ😀LM"_s << u"ABCDEF...J😀LM"_s;
    }
    void maskAddress()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(PayoutAccount::maskAddress(in), out);
    }

    // Rows with two mistakes fix the order of the checks, since only the first message is
    // returned. Others sit right at a limit or change a single character of a valid input.
    void validatePayout_data()
    {
        QTest::addColumn<PayoutAccount>("input");
        QTest::addColumn<QString>("error"); // empty: passes
        // Builds an unsaved account with an empty id that is not the default; the picture is
        // optional because only the WeChat rows use it.
        const auto make = [](PayoutMethodType t, QString holder, QString acc, QString bank, QString net,
                              std::optional<QString> qr = std::nullopt) {
            return PayoutAccount{{}, t, holder, acc, bank, net, qr, false};
        };
        // 0x and 40 hex digits, 42 characters in all.
        const QString erc = u"0x"_s + QString(40, u'a');
        using T = PayoutMethodType;
        QTest::newRow("alipay phone") << make(T::alipay, u"张三"_s, u"13812345678"_s, {}, {}) << QString();
        QTest::newRow("alipay e-mail") << make(T::alipay, u"张三"_s, u"a@b.cn"_s, {}, {}) << QString();
        // Holder and account are both wrong, and the message about the name must come first.
        QTest::newRow("alipay no holder, bad account")
            << make(T::alipay, {}, u"x"_s, {}, {}) << u"请填写真实姓名"_s;
        QTest::newRow("alipay phone starting with 2") << make(T::alipay, u"张三"_s, u"23812345678"_s, {}, {})
                                                      << u"请填写手机号或邮箱形式的支付宝账号"_s;
        // In a regular expression $ also matches before a final newline, so a pattern that ends in
        // $ would let this through. The whole text has to match; the other newline rows guard the
        // same rule.
        QTest::newRow("alipay phone with trailing newline") << make(T::alipay, u"张三"_s, u"13812345678\n"_s,
            {}, {}) << u"请填写手机号或邮箱形式的支付宝账号"_s;
        // QChar::isDigit accepts full-width digits as well, so a check built on it would pass this
        // number.
        QTest::newRow("alipay full-width phone") << make(T::alipay, u"张三"_s, u"１３８１２３４５６７８"_s,
            {}, {}) << u"请填写手机号或邮箱形式的支付宝账号"_s;
        QTest::newRow("alipay e-mail without point after @")
            << make(T::alipay, u"张三"_s, u"a@bcn"_s, {}, {}) << u"请填写手机号或邮箱形式的支付宝账号"_s;
        QTest::newRow("alipay e-mail with two @")
            << make(T::alipay, u"张三"_s, u"a@b@c.cn"_s, {}, {}) << u"请填写手机号或邮箱形式的支付宝账号"_s;
        QTest::newRow("alipay e-mail with trailing newline")
            << make(T::alipay, u"张三"_s, u"a@b.cn\n"_s, {}, {}) << u"请填写手机号或邮箱形式的支付宝账号"_s;
        // U+3000 is a blank outside ASCII and must be refused inside an address like a normal
        // space.
        QTest::newRow("alipay e-mail with an ideographic space") << make(
            T::alipay, u"张三"_s, u"a\u3000b@c.cn"_s, {}, {}) << u"请填写手机号或邮箱形式的支付宝账号"_s;
        QTest::newRow("wechat with picture")
            << make(T::wechatQr, {}, {}, {}, {}, u"/uploads/q.png"_s) << QString();
        QTest::newRow("wechat without picture") << make(T::wechatQr, {}, {}, {}, {}) << u"请上传微信收款码"_s;
        // A picture that is set but empty gives the same message as one that is not set.
        QTest::newRow("wechat empty picture")
            << make(T::wechatQr, {}, {}, {}, {}, QString()) << u"请上传微信收款码"_s;
        QTest::newRow("card 16") << make(T::bankCard, u"张三"_s, u"6222021234567890"_s, u"招商银行"_s, {})
                                 << QString();
        QTest::newRow("card 19") << make(T::bankCard, u"张三"_s, u"6222021234567890123"_s, u"招商银行"_s, {})
                                 << QString();
        // Holder, bank and number are all wrong here. Together with the next row this fixes the
        // order: holder, then bank, then number.
        QTest::newRow("card no holder first")
            << make(T::bankCard, {}, u"1"_s, {}, {}) << u"请填写持卡人姓名"_s;
        QTest::newRow("card no bank before number")
            << make(T::bankCard, u"张三"_s, u"1"_s, {}, {}) << u"请填写开户银行"_s;
        // With the rows for 16 and 19 this marks both ends of the allowed length: 15 and 20 are
        // the first lengths refused on either side.
        QTest::newRow("card 15") << make(T::bankCard, u"张三"_s, u"622202123456789"_s, u"招商银行"_s, {})
                                 << u"请填写 16-19 位银行卡号"_s;
        QTest::newRow("card 20") << make(T::bankCard, u"张三"_s, u"62220212345678901234"_s, u"招商银行"_s, {})
                                 << u"请填写 16-19 位银行卡号"_s;
        QTest::newRow("card with trailing newline") << make(T::bankCard, u"张三"_s, u"6222021234567890\n"_s,
            u"招商银行"_s, {}) << u"请填写 16-19 位银行卡号"_s;
        QTest::newRow("card in full width")
            << make(T::bankCard, u"张三"_s, u"６２２２０２１２３４５６７８９０"_s, u"招商银行"_s, {})
            << u"请填写 16-19 位银行卡号"_s;
        QTest::newRow("usdt trc20") << make(T::usdt, {}, kValidTrc, {}, u"TRC20"_s) << QString();
        QTest::newRow("usdt erc20") << make(T::usdt, {}, erc, {}, u"ERC20"_s) << QString();
        QTest::newRow("usdt no network") << make(T::usdt, {}, kValidTrc, {}, {}) << u"请选择 USDT 网络"_s;
        // The network is compared exactly. Upper-casing happens in cleanedPayoutInput, so input
        // has to pass through that before it is validated.
        QTest::newRow("usdt lower-case network is not cleaned here")
            << make(T::usdt, {}, kValidTrc, {}, u"trc20"_s) << u"请选择 USDT 网络"_s;
        // The length is still 34 and one o has become O, so only the base58 alphabet can refuse
        // this address.
        QTest::newRow("usdt trc20 with an O") << make(T::usdt, {}, u"TXYZabcdefghijkmnOpqrstuvwxyz12345"_s,
            {}, u"TRC20"_s) << u"请填写有效的 TRC20 地址"_s;
        QTest::newRow("usdt trc20 with trailing newline")
            << make(T::usdt, {}, kValidTrc + u"\n"_s, {}, u"TRC20"_s) << u"请填写有效的 TRC20 地址"_s;
        // The chosen network decides which form is required; an address that is valid on the other
        // network does not pass.
        QTest::newRow("usdt erc20 address on trc20")
            << make(T::usdt, {}, erc, {}, u"TRC20"_s) << u"请填写有效的 TRC20 地址"_s;
        QTest::newRow("usdt erc20 one short")
            << make(T::usdt, {}, erc.chopped(1), {}, u"ERC20"_s) << u"请填写有效的 ERC20 地址"_s;
        QTest::newRow("usdt erc20 with trailing newline")
            << make(T::usdt, {}, erc + u"\n"_s, {}, u"ERC20"_s) << u"请填写有效的 ERC20 地址"_s;
    }
    void validatePayout()
    {
        QFETCH(PayoutAccount, input);
        QFETCH(QString, error);
        // The leading :: is needed because this slot has the same name as the function and would
        // hide it. The error column is a plain text, so its empty value is turned into the nullopt
        // that stands for valid input.
        QCOMPARE(::validatePayout(input), error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    }

    void cleanedInput_data()
    {
        QTest::addColumn<PayoutMethodType>("type");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("cleaned");
        // For a card, blanks are removed everywhere, including the ideographic space, the tab and
        // the no-break space, which leaves 19 digits that can pass the length check.
        QTest::newRow("card with blanks and an ideographic space")
            << PayoutMethodType::bankCard << u" 6222 0212\u30003456\t7890\u00a0123 "_s
            << u"6222021234567890123"_s;
        // For other accounts only the ends are trimmed. The inner blank stays, so validation can
        // report it instead of the text being changed silently.
        QTest::newRow("alipay keeps inner blanks")
            << PayoutMethodType::alipay << u" a b@c.cn\u3000"_s << u"a b@c.cn"_s;
    }
    void cleanedInput()
    {
        QFETCH(PayoutMethodType, type);
        QFETCH(QString, account);
        QFETCH(QString, cleaned);
        // The remaining fields are the same in both rows: holder and bank are trimmed, and the
        // network is trimmed and put in upper case.
        const PayoutAccount out = cleanedPayoutInput(PayoutAccount{
            {}, type, u" 张三 "_s, account, u" 招商银行\u3000"_s, u" trc20 "_s, std::nullopt, false});
        QCOMPARE(out.account, cleaned);
        QCOMPARE(out.holderName, u"张三"_s);
        QCOMPARE(out.bankName, u"招商银行"_s);
        QCOMPARE(out.network, u"TRC20"_s);
    }

    // The title is the holder's name, or the name of the method when there is none. The subtitle
    // holds the masked account, and the destination label puts the method or bank before it in
    // full-width brackets.
    void derivedTexts_data()
    {
        QTest::addColumn<PayoutAccount>("account");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("destination");
        const auto make = [](PayoutMethodType t, QString holder, QString acc, QString bank, QString net) {
            return PayoutAccount{u"1"_s, t, holder, acc, bank, net, std::nullopt, false};
        };
        QTest::newRow("alipay with holder")
            << make(PayoutMethodType::alipay, u"张三"_s, u"13812345678"_s, {}, {}) << u"张三"_s
            << u"138****5678"_s << u"支付宝（138****5678）"_s;
        QTest::newRow("alipay e-mail, no holder")
            << make(PayoutMethodType::alipay, {}, u"zs@mail.com"_s, {}, {}) << u"支付宝"_s
            << u"z***@mail.com"_s << u"支付宝（z***@mail.com）"_s;
        QTest::newRow("wechat without holder") << make(PayoutMethodType::wechatQr, {}, {}, {}, {})
                                               << u"微信收款码"_s << u"已上传收款码"_s << u"微信收款码"_s;
        // There is no account number to mask for WeChat, so the holder goes into the brackets;
        // without a holder the brackets are left out.
        QTest::newRow("wechat with holder") << make(PayoutMethodType::wechatQr, u"李四"_s, {}, {}, {})
                                            << u"李四"_s << u"已上传收款码"_s << u"微信收款码（李四）"_s;
        QTest::newRow("card with bank")
            << make(PayoutMethodType::bankCard, {}, u"6222021234567890"_s, u"招商银行"_s, {}) << u"银行卡"_s
            << u"招商银行 · **** 7890"_s << u"招商银行（**** 7890）"_s;
        // Without a bank the subtitle drops the dot separator too, while the destination label
        // keeps its brackets with nothing before them.
        QTest::newRow("card without bank")
            << make(PayoutMethodType::bankCard, {}, u"6222021234567890"_s, {}, {}) << u"银行卡"_s
            << u"**** 7890"_s << u"（**** 7890）"_s;
        QTest::newRow("usdt with network")
            << make(PayoutMethodType::usdt, {}, kTrcAddress, {}, u"TRC20"_s) << u"USDT"_s
            << u"TRC20 · TXYZab...1234"_s << u"USDT-TRC20（TXYZab...1234）"_s;
        // "short" has fewer than 13 characters and is therefore not masked. The dash after USDT
        // stays even when the network is empty.
        QTest::newRow("usdt without network") << make(PayoutMethodType::usdt, {}, u"short"_s, {}, {})
                                              << u"USDT"_s << u"short"_s << u"USDT-（short）"_s;
    }
    void derivedTexts()
    {
        QFETCH(PayoutAccount, account);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, destination);
        QCOMPARE(account.title(), title);
        QCOMPARE(account.subtitle(), subtitle);
        QCOMPARE(account.destinationLabel(), destination);
    }

    void accountBody()
    {
        // The account text is a remainder from another method. The body for WeChat must send it as
        // empty, and it must not contain the id.
        const PayoutAccount wechat{u"8"_s, PayoutMethodType::wechatQr, u"李四"_s, u"leftover"_s, QString(),
            QString(), u"/uploads/q.png"_s, true};
        // Written in this key order, not QJsonObject's alphabetical one.
        QCOMPARE(payoutAccountBody(wechat).toJson(),
            QByteArray(R"({"type":2,"holder_name":"李四","account":"","bank_name":"","network":"",)"
                       R"("qr_image":"/uploads/q.png","is_default":true})"));
        const PayoutAccount usdt{
            {}, PayoutMethodType::usdt, {}, kTrcAddress, {}, u"TRC20"_s, std::nullopt, false};
        // Parses the written text again, which also shows that the hand-ordered output is valid
        // JSON. The temporary QByteArray lives until the end of this statement, so the pointer
        // stays valid during the call.
        const QJsonObject body = jsonObject(payoutAccountBody(usdt).toJson().constData());
        QCOMPARE(body.value("type"_L1).toInt(), 4);
        QCOMPARE(body.value("account"_L1).toString(), kTrcAddress);
        // No picture is sent as an empty text, not as null or a missing key; accountFromJson turns
        // it back into no picture.
        QCOMPARE(body.value("qr_image"_L1), QJsonValue(u""_s));
        QVERIFY(!body.contains("id"_L1));
        // The body reads back as the account it was made from.
        PayoutAccount back = accountFromJson(body);
        // The body carries no id, so it is copied over before the whole accounts are compared.
        back.id = usdt.id;
        QCOMPARE(back, usdt);
    }

    // Transactions and withdrawals

    void readsTransaction()
    {
        const WalletTransaction t = txFromJson(jsonObject(R"({"id": 77, "amount": -12.5, "title": "红包",
            "subtitle": "发出", "type": 3, "created_at": "2024-01-02T03:04:05+08:00"})"));
        QCOMPARE(t.id, u"77"_s);
        QCOMPARE(t.amount, -12.5);
        QCOMPARE(t.title, u"红包"_s);
        QCOMPARE(t.subtitle, u"发出"_s);
        // 03:04:05 at +08:00 is eight hours ahead of UTC, which gives 19:04:05 on the day before.
        QCOMPARE(t.createdAt, QDateTime(QDate(2024, 1, 1), QTime(19, 4, 5), QTimeZone::utc()));
    }

    void readsWithdrawalDefaults()
    {
        const QDateTime now(QDate(2024, 2, 3), QTime(4, 5, 6), QTimeZone::utc());
        // Pinned before both reads below, as a withdrawal and a transaction without created_at
        // each take the current time.
        ScopedClock clock(now);
        // The id and the null reviewed_at are accepted but do not appear in the result, so the
        // comparison can use defaults alone.
        const WithdrawRequest w = withdrawFromJson(jsonObject(R"({"id": 1, "reviewed_at": null})"));
        QCOMPARE(w, (WithdrawRequest{0.0, 1, QString(), QString(), now, 0, QString()}));
        QCOMPARE(txFromJson(jsonObject("{}")).createdAt, now);
        const WithdrawRequest full = withdrawFromJson(jsonObject(R"({"amount": 100, "status": 3,
            "payout_snapshot": "支付宝（138****5678）", "reject_reason": "r", "payout_status": 2,
            "payout_error": "e", "payout_channel": "alipay", "external_id": "x1",
            "paid_at": "2024-01-01T00:00:00Z"})"));
        QCOMPARE(full.amount, 100.0);
        QCOMPARE(full.status, 3);
        QCOMPARE(full.payoutSnapshot, u"支付宝（138****5678）"_s);
        QCOMPARE(full.rejectReason, u"r"_s);
        QCOMPARE(full.payoutStatus, 2);
        QCOMPARE(full.payoutError, u"e"_s);
    }

    void walletWrongKindFails_data()
    {
        // The rows named "dropped" hold keys that are read only to check their kind; their values
        // are not kept, but a wrong kind still fails the record.
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("isTransaction");
        QTest::newRow("tx amount text") << QByteArray(R"({"amount":"1.00"})") << true;
        QTest::newRow("tx title number") << QByteArray(R"({"title":1})") << true;
        QTest::newRow("tx dropped type text") << QByteArray(R"({"type":"recharge"})") << true;
        QTest::newRow("withdraw status text") << QByteArray(R"({"status":"1"})") << false;
        QTest::newRow("withdraw created_at number") << QByteArray(R"({"created_at":1})") << false;
        QTest::newRow("withdraw dropped paid_at number") << QByteArray(R"({"paid_at":1})") << false;
        QTest::newRow("withdraw dropped external_id number") << QByteArray(R"({"external_id":1})") << false;
    }
    void walletWrongKindFails()
    {
        QFETCH(QByteArray, object);
        QFETCH(bool, isTransaction);
        const QJsonObject o = jsonObject(object.constData());
        // The flag selects the reader that the row is meant for, since the two readers know
        // different keys.
        if (isTransaction)
            QVERIFY_THROWS_EXCEPTION(JsonKindError, txFromJson(o));
        else
            QVERIFY_THROWS_EXCEPTION(JsonKindError, withdrawFromJson(o));
    }

    // Red packets

    void detailDefaults()
    {
        // The second argument supplies the packet id when the detail has none.
        const RedPacketData d = RedPacketData::fromDetail(QJsonObject(), u"p1"_s);
        QCOMPARE(d, (RedPacketData{u"p1"_s, 0.0, 0, {}, 1}));
        QVERIFY(d.isFullyClaimed()); // no remaining_count means none left
        QVERIFY(RedPacketData::fromDetail(QJsonObject()).packetId.isEmpty());
        // A bare reference knows only the id. Its count of 1 keeps it from looking fully claimed
        // before any detail has been read, whereas an empty detail counts as used up.
        const RedPacketData ref = RedPacketData::bareReference(u"p1"_s);
        QCOMPARE(ref.remainingCount, 1);
        QVERIFY(!ref.isFullyClaimed());
    }

    void readsDetail()
    {
        // The claims hold one entry that is not an object and two by user 7. The first is skipped
        // and the repeated claim is kept, so four entries leave three.
        const RedPacketData d = RedPacketData::fromDetail(jsonObject(R"({"id": 42, "total_amount": 10.5,
            "total_count": 3, "remaining_count": 1, "remaining_amount": 2.5, "status": 1, "claims": [
                {"user_id": 7, "nickname": "A", "amount": 5},
                "junk",
                {"user_id": "8", "amount": 3},
                {"user_id": 7, "amount": 99}]})"),
            u"ignored"_s);
        // The id in the detail wins over the fallback argument.
        QCOMPARE(d.packetId, u"42"_s);
        QCOMPARE(d.totalAmount, 10.5);
        QCOMPARE(d.remainingCount, 1);
        QCOMPARE(d.claims.size(), 3);
        QCOMPARE(d.claims[0], (RedPacketClaim{u"7"_s, u"A"_s, 5.0}));
        QCOMPARE(d.claims[1], (RedPacketClaim{u"8"_s, QString(), 3.0}));
        QCOMPARE(d.amountFor(u"7"_s), std::optional<double>(5.0)); // the first claim wins
        QCOMPARE(d.amountFor(u"9"_s), std::nullopt);
        QVERIFY(d.isClaimedBy(u"8"_s));
        QVERIFY(!d.isClaimedBy(u"9"_s));
        QVERIFY(!d.isFullyClaimed());
        // A null id falls back like an absent one.
        QCOMPARE(RedPacketData::fromDetail(jsonObject(R"({"id": null})"), u"p"_s).packetId, u"p"_s);
    }

    // A claim without an amount reads as 0.0. Whether somebody has claimed depends on the entry
    // being there, not on an amount above zero.
    void claimOfZeroStillCounts()
    {
        const RedPacketData d = RedPacketData::fromDetail(jsonObject(R"({"claims":[{"user_id":1}]})"));
        QCOMPARE(d.amountFor(u"1"_s), std::optional<double>(0.0));
        QVERIFY(d.isClaimedBy(u"1"_s));
    }

    void detailWrongKindFails_data()
    {
        QTest::addColumn<QByteArray>("detail");
        QTest::newRow("claims object") << QByteArray(R"({"claims":{}})");
        QTest::newRow("total_amount text") << QByteArray(R"({"total_amount":"1"})");
        QTest::newRow("status text") << QByteArray(R"({"status":"1"})");
        QTest::newRow("claim amount text") << QByteArray(R"({"claims":[{"amount":"1"}]})");
        QTest::newRow("claim nickname number") << QByteArray(R"({"claims":[{"nickname":1}]})");
        // total_count is not part of the compared data, yet its kind is checked like that of the
        // kept fields.
        QTest::newRow("dropped total_count text") << QByteArray(R"({"total_count":"3"})");
    }
    void detailWrongKindFails()
    {
        QFETCH(QByteArray, detail);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, RedPacketData::fromDetail(jsonObject(detail.constData())));
    }

    // The limit is 20 characters as a reader sees them, not QString units. Emoji sequences, flags
    // and letters with a combining accent each count once.
    void greetingLimit_data()
    {
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<bool>("refused");
        // Four emoji joined by three U+200D characters: 11 UTF-16 units that have to count as one
        // character.
        const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_s;
        // Two regional indicators together form one flag, which takes four UTF-16 units.
        const QString flag = u"\U0001F1E8\U0001F1F3"_s;
        QTest::newRow("20") << QString(20, u'福') << false;
        QTest::newRow("21") << QString(21, u'福') << true;
        QTest::newRow("19 and a family emoji") << QString(19, u'福') + family << false;
        QTest::newRow("19 and a flag") << QString(19, u'福') + flag << false;
        // This greeting is 220 UTF-16 units long and still allowed, so the length of the QString
        // cannot be used for the limit.
        QTest::newRow("20 family emoji") << family.repeated(20) << false;
        QTest::newRow("21 flags") << flag.repeated(21) << true;
        // Qt's own segmentation splits a flag that follows an emoji sequence.
        QTest::newRow("18, a family emoji and a flag") << QString(18, u'福') + family + flag << false;
        // One family and 19 flags make exactly 20, provided that the flag right after the family
        // is not counted as two.
        QTest::newRow("a family emoji, then flags") << family + flag.repeated(19) << false;
        // Three indicators follow the family. They are paired from the left, which makes one pair
        // and one left over: 18 + 1 + 2 = 21, one too many.
        QTest::newRow("an odd regional indicator stays alone")
            << QString(18, u'福') + family + u"🇨"_s + flag << true;
        // The e and its accent are two units but one character, so the total is 20.
        QTest::newRow("combining accent") << QString(19, u'e') + u"e\u0301"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void greetingLimit()
    {
        QFETCH(QString, greeting);
        QFETCH(bool, refused);
        QCOMPARE(redPacketGreetingError(greeting),
            refused ? std::optional<QString>(u"祝福语不能超过 20 个字"_s) : std::nullopt);
    }

    // Status 2 is full whatever the count says, and the expired states 3 and 4 are not full even
    // with nothing left. For the other values in the table the count decides, and zero or less
    // means full.
    void fullyClaimed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<bool>("full");
        QTest::newRow("open, none left") << 1 << 0 << true;
        QTest::newRow("open, some left") << 1 << 2 << false;
        QTest::newRow("open, negative") << 1 << -1 << true;
        QTest::newRow("all claimed, count says 5") << 2 << 5 << true;
        QTest::newRow("expired 3, none left") << 3 << 0 << false;
        QTest::newRow("expired 4, some left") << 4 << 3 << false;
        QTest::newRow("unknown status, none left") << 9 << 0 << true;
        QTest::newRow("unknown status, some left") << 0 << 1 << false;
    }
    void fullyClaimed()
    {
        QFETCH(int, status);
        QFETCH(int, remaining);
        QFETCH(bool, full);
        // The total amount and the empty claims list are the same for all rows, so the result can
        // depend only on status and remaining count.
        QCOMPARE((RedPacketData{u"p"_s, 1.0, remaining, {}, status}).isFullyClaimed(), full);
    }
};

QTEST_GUILESS_MAIN(TstWalletRecords)
#include "tst_wallet_records.moc"
