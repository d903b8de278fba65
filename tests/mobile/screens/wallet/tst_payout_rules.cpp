/*
 * Checks the payout form's rules as plain functions, with no models, server or window. Tables feed
 * the field checks and the default switch row by row, while the network helpers are checked
 * directly. An error is an optional text, and an empty optional means that the field is accepted,
 * so each row states both which fields fail and the exact wording.
 */
#include "mobile/screens/wallet/payout_rules.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace payoutrules;

Q_DECLARE_METATYPE(PayoutMethodType)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// 34 characters starting with T, the length of a TRC20 address; the letter l is left out because
// Base58 does not use it. The ERC20 sample is 0x and 40 hexadecimal digits.
const QString kTrc = u"TXYZabcdefghijkmnopqrstuvwxyz12345"_s;
const QString kErc = u"0x"_s + QString(40, u'f');
using T = PayoutMethodType;
const std::optional<QString> kOk;
// Wraps the text so that a row streams the column's exact type; QTest does not convert a QString
// to an optional.
std::optional<QString> err(const QString &text)
{
    return text;
}
} // namespace

// The binding form's own checks, which run before the state object sees anything; their texts differ
// in part from the state object's.
class TstPayoutRules : public QObject {
    Q_OBJECT
private slots:
    void formChecks_data()
    {
        QTest::addColumn<PayoutMethodType>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("network");
        // The expected errors run name, bank, account, while the inputs above run name, account,
        // bank. Keep this in mind when adding a row.
        QTest::addColumn<std::optional<QString>>("nameError");
        QTest::addColumn<std::optional<QString>>("bankError");
        QTest::addColumn<std::optional<QString>>("accountError");

        QTest::newRow("alipay phone")
            << T::alipay << u"张三"_s << u" 13812345678 "_s << QString() << QString() << kOk << kOk << kOk;
        QTest::newRow("alipay e-mail")
            << T::alipay << u"张三"_s << u"zs@mail.com"_s << QString() << QString() << kOk << kOk << kOk;
        // Two fields fail at once and both are reported: the check does not stop at the first
        // error.
        QTest::newRow("alipay blank name, phone starting with 2")
            << T::alipay << u"  "_s << u"23812345678"_s << QString() << QString() << err(u"请填写真实姓名"_s)
            << kOk << err(u"请填写手机号或邮箱"_s);
        QTest::newRow("alipay e-mail without a point after @")
            << T::alipay << u"张三"_s << u"zs@mailcom"_s << QString() << QString() << kOk << kOk
            << err(u"请填写手机号或邮箱"_s);
        // Full-width digits are digits in Unicode, so a check by character class would let them
        // through; only ASCII digits count. The card row in full width holds the same rule for
        // bank cards.
        QTest::newRow("alipay full-width phone")
            << T::alipay << u"张三"_s << u"１３８１２３４５６７８"_s << QString() << QString() << kOk << kOk
            << err(u"请填写手机号或邮箱"_s);
        QTest::newRow("wechat checks nothing")
            << T::wechatQr << QString() << QString() << QString() << QString() << kOk << kOk << kOk;
        // Both the ordinary and the ideographic space (U+3000) are ignored, which leaves 16
        // digits, the shortest length accepted.
        QTest::newRow("card typed in groups with an ideographic space")
            << T::bankCard << u"张三"_s << u"6222 0212\u30003456 7890"_s << u"招商银行"_s << QString() << kOk
            << kOk << kOk;
        // 15 digits, one below the lower limit; the next row has 20, one above the upper.
        QTest::newRow("card, every field wrong")
            << T::bankCard << QString() << u"622202123456789"_s << u" "_s << QString()
            << err(u"请填写持卡人姓名"_s) << err(u"请填写开户银行"_s) << err(u"请填写 16-19 位银行卡号"_s);
        QTest::newRow("card of 20 digits")
            << T::bankCard << u"张三"_s << u"62220212345678901234"_s << u"招商银行"_s << QString() << kOk
            << kOk << err(u"请填写 16-19 位银行卡号"_s);
        QTest::newRow("card in full width")
            << T::bankCard << u"张三"_s << u"６２２２０２１２３４５６７８９０"_s << u"招商银行"_s << QString()
            << kOk << kOk << err(u"请填写 16-19 位银行卡号"_s);
        QTest::newRow("usdt trc20, no name needed")
            << T::usdt << QString() << kTrc << QString() << u"TRC20"_s << kOk << kOk << kOk;
        // The same address passes on TRC20 in the row above: the chosen network decides both the
        // check and the wording.
        QTest::newRow("usdt trc20 address after switching to erc20")
            << T::usdt << QString() << kTrc << QString() << u"ERC20"_s << kOk << kOk
            << err(u"请填写有效的 ERC20 地址"_s);
        QTest::newRow("usdt erc20 address on trc20")
            << T::usdt << QString() << kErc << QString() << u"TRC20"_s << kOk << kOk
            << err(u"请填写有效的 TRC20 地址"_s);
        QTest::newRow("usdt erc20") << T::usdt << u"币安"_s << u" "_s + kErc << QString() << u"ERC20"_s << kOk
                                    << kOk << kOk;
    }
    void formChecks()
    {
        QFETCH(PayoutMethodType, type);
        QFETCH(QString, name);
        QFETCH(QString, account);
        QFETCH(QString, bank);
        QFETCH(QString, network);
        QFETCH(std::optional<QString>, nameError);
        QFETCH(std::optional<QString>, bankError);
        QFETCH(std::optional<QString>, accountError);
        const FormErrors errors = checkForm(type, name, account, bank, network);
        // The inner parentheses keep the commas of the braces from being read as further macro
        // arguments.
        QCOMPARE(errors, (FormErrors{nameError, bankError, accountError}));
        QCOMPARE(errors.ok(), !nameError && !bankError && !accountError);
    }

    // An account is the only one when it is new beside none or edited as the single one. The
    // switch is then on and locked whatever its own flag: editing 1 account with the flag off
    // still gives on, locked and sent as default. Otherwise the flag decides and the switch is
    // free.
    void defaultSwitch_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("accounts");
        QTest::addColumn<bool>("ownFlag");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("sent");
        QTest::newRow("first account") << false << 0 << false << true << false << true;
        QTest::newRow("new beside one") << false << 1 << false << false << true << false;
        QTest::newRow("new beside one, switched on") << false << 1 << true << true << true << true;
        QTest::newRow("editing the only one, not marked") << true << 1 << false << true << false << true;
        QTest::newRow("editing one of two") << true << 2 << false << false << true << false;
        QTest::newRow("editing the default of two") << true << 2 << true << true << true << true;
    }
    void defaultSwitch()
    {
        QFETCH(bool, editing);
        QFETCH(int, accounts);
        QFETCH(bool, ownFlag);
        QFETCH(bool, on);
        QFETCH(bool, enabled);
        QFETCH(bool, sent);
        const bool only = isOnlyAccount(editing, accounts);
        // Qualified because this test method has the same name and would hide the function.
        const DefaultSwitch s = payoutrules::defaultSwitch(only, ownFlag);
        QCOMPARE(s.on, on);
        QCOMPARE(s.enabled, enabled);
        QCOMPARE(s.note, enabled ? u"提现时优先使用该账户"_s : u"当前仅有这一个账户，将作为默认"_s);
        QCOMPARE(savedDefault(only, ownFlag), sent);
    }

    void networkOfTheForm()
    {
        QCOMPARE(initialNetwork(std::nullopt), u"TRC20"_s);
        PayoutAccount edited;
        edited.type = T::usdt;
        // An edited account with no network set falls back to TRC20, as a new one does; one that
        // has a network keeps it.
        QCOMPARE(initialNetwork(edited), u"TRC20"_s);
        edited.network = u"ERC20"_s;
        QCOMPARE(initialNetwork(edited), u"ERC20"_s);
        QCOMPARE(addressHint(u"TRC20"_s), u"T 开头的 TRC20 地址"_s);
        QCOMPARE(addressHint(u"ERC20"_s), u"0x 开头的 ERC20 地址"_s);
        // Only USDT sends its network.
        QCOMPARE(savedNetwork(T::usdt, u"ERC20"_s), u"ERC20"_s);
        QCOMPARE(savedNetwork(T::bankCard, u"TRC20"_s), QString());
    }
};

// The rules need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TstPayoutRules)
#include "tst_payout_rules.moc"
