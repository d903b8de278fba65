/*
 * Pins down the wallet's rules: which amounts are accepted, which payout account is used, what
 * text and icon a row shows, and when older history may be fetched. Most tests come in pairs, a
 * _data slot that fills a table and a slot of the same base name that Qt Test runs once per row.
 * Expected times rely on one shared state, the zone of Clock, set before the first test and
 * cleared after the last. The paging gate carries state from call to call, so the steps of its
 * longer test must stay in order.
 */
#include "mobile/models/clock.h"
#include "mobile/screens/wallet/wallet_rules.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace walletrules;

// These types are used as table columns, whose values Qt Test stores and fetches by their
// metatype.
Q_DECLARE_METATYPE(PayoutAccount)
Q_DECLARE_METATYPE(WithdrawIcon)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The offset is fixed at 8 hours, so the instant is 01:07 UTC whatever zone the machine runs in.
const QDateTime kTime(QDate(2024, 3, 5), QTime(9, 7), QTimeZone(8 * 3600)); // shown as 3月5日 09:07

// Fills just the fields that choosing an account depends on; a test that needs a holder, bank,
// network or number sets it on the returned copy.
PayoutAccount account(QString id, PayoutMethodType type, bool isDefault = false)
{
    PayoutAccount a;
    a.id = std::move(id);
    a.type = type;
    a.isDefault = isDefault;
    return a;
}

} // namespace

class TstWalletRules : public QObject {
    Q_OBJECT
private slots:
    // Row times are formatted in the zone of Clock, so it is pinned to the offset of kTime;
    // otherwise the expected 09:07 would depend on the machine.
    void initTestCase() { Clock::setZone(QTimeZone(8 * 3600)); }
    void cleanupTestCase() { Clock::setZone(std::nullopt); }

    // --- recharge ---------------------------------------------------------------------------------

    void recharge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("amount");
        QTest::newRow("whole") << u"100"_s << true << 100.0;
        // Blanks are tolerated around the number but not inside it, as the "inner blank" row
        // shows.
        QTest::newRow("one decimal, blanks around") << u" 12.5 "_s << true << 12.5;
        QTest::newRow("two decimals") << u"12.50"_s << true << 12.5;
        QTest::newRow("smallest") << u"0.01"_s << true << 0.01;
        QTest::newRow("zero passes the form, the operation refuses it") << u"0.00"_s << true << 0.0;
        QTest::newRow("three decimals") << u"12.345"_s << false << 0.0;
        QTest::newRow("leading point") << u".5"_s << false << 0.0;
        QTest::newRow("trailing point") << u"5."_s << false << 0.0;
        QTest::newRow("two points") << u"1.2.3"_s << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("exponent") << u"1e3"_s << false << 0.0;
        QTest::newRow("sign") << u"-1"_s << false << 0.0;
        QTest::newRow("full-width digits") << u"１００"_s << false << 0.0;
        QTest::newRow("inner blank") << u"1 00"_s << false << 0.0;
    }
    void recharge()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(double, amount);
        const AmountCheck check = checkRecharge(text);
        // This must come before the branches: QCOMPARE leaves the test on a mismatch, so the error
        // is dereferenced below only when it is set.
        QCOMPARE(check.error.has_value(), !accepted);
        if (accepted)
            QCOMPARE(check.amount, amount);
        else
            QCOMPARE(*check.error, u"请输入有效金额，最多两位小数"_s);
    }

    void presets_data()
    {
        QTest::addColumn<QString>("field");
        // Zero can stand for "none" because no preset has that value, so the comparison in
        // presets() is then false for every chip.
        QTest::addColumn<int>("selected"); // 0: none
        QTest::newRow("1000") << u"1000"_s << 1000;
        QTest::newRow("blanks around") << u" 50 "_s << 50;
        // A chip matches by its text once outer blanks are removed, not by value: "1000.00" and
        // "050" equal presets as numbers and still select nothing.
        QTest::newRow("same amount with decimals") << u"1000.00"_s << 0;
        QTest::newRow("leading zero") << u"050"_s << 0;
        QTest::newRow("not a preset") << u"300"_s << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void presets()
    {
        QFETCH(QString, field);
        QFETCH(int, selected);
        QCOMPARE(rechargePresets(), (QList<int>{50, 100, 200, 500, 1000, 2000}));
        // Every chip is checked for each field text, so a row also fails when a second chip shows
        // selected beside the expected one.
        for (int yuan : rechargePresets()) {
            QCOMPARE(isPresetSelected(field, yuan), yuan == selected);
            // Choosing a chip fills the field so that the chip shows selected.
            QVERIFY(isPresetSelected(presetText(yuan), yuan));
        }
        QCOMPARE(presetLabel(2000), u"¥2000"_s);
        QCOMPARE(rechargeSuccessText(100), u"充值 ¥100.00 成功"_s);
    }

    // --- withdrawal -------------------------------------------------------------------------------

    void withdrawChecks_data()
    {
        // The rows also fix the order of the checks, since the page shows one error at a time:
        // accounts bound, one selected, still in the list, amount well formed, at least 1 yuan,
        // covered by the balance.
        QTest::addColumn<int>("accounts"); // 0, or two accounts "1" and "2"
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("error"); // empty: passes
        const std::optional<QString> one(u"1"_s);
        // The text is invalid too, yet the missing account is reported, as no amount would help
        // before one is bound.
        QTest::newRow("no accounts, before the amount")
            << 0 << std::optional<QString>() << u"abc"_s << 100.0 << u"请先绑定收款账户"_s;
        QTest::newRow("nothing selected")
            << 2 << std::optional<QString>() << u"10"_s << 100.0 << u"请选择收款账户"_s;
        QTest::newRow("selected account gone")
            << 2 << std::optional<QString>(u"9"_s) << u"10"_s << 100.0 << u"收款账户不存在"_s;
        QTest::newRow("three decimals before the minimum")
            << 2 << one << u"1.005"_s << 100.0 << u"请输入有效金额，最多两位小数"_s;
        QTest::newRow("full-width digits")
            << 2 << one << u"１０"_s << 100.0 << u"请输入有效金额，最多两位小数"_s;
        // Both limits are broken here, 0.5 is under 1 and over a balance of 0, and the minimum is
        // the one reported.
        QTest::newRow("below the minimum, zero balance") << 2 << one << u"0.5"_s << 0.0 << u"最低提现 1 元"_s;
        QTest::newRow("0.99") << 2 << one << u"0.99"_s << 100.0 << u"最低提现 1 元"_s;
        QTest::newRow("1 on a zero balance") << 2 << one << u"1"_s << 0.0 << u"余额不足"_s;
        // In fen this is 8851 against 8850, the smallest excess that has to be refused.
        QTest::newRow("one fen above the balance") << 2 << one << u"88.51"_s << 88.5 << u"余额不足"_s;
        QTest::newRow("exactly 1") << 2 << one << u"1"_s << 1.0 << QString();
        QTest::newRow("the whole balance") << 2 << one << u"88.50"_s << 88.5 << QString();
        // 1.14 + 0.2 is 1.3399999999999999 as a double: still 1.34 yuan.
        QTest::newRow("equal to a balance held inexactly")
            << 2 << one << u"1.34"_s << (1.14 + 0.2) << QString();
        // Past 2^53 fen a double holds another amount than the one typed; a balance as large must not
        // let it through.
        QTest::newRow("2^53 fen") << 2 << one << u"90071992547409.92"_s << 9.3e18 << QString();
        // 2^53 is 9007199254740992; as fen, the next whole number has no double of its own, so the
        // amount is refused as malformed although the balance would cover it.
        QTest::newRow("one fen past 2^53")
            << 2 << one << u"90071992547409.93"_s << 9.3e18 << u"请输入有效金额，最多两位小数"_s;
        // The amount is below the balance, so the balance check alone would pass it; the size
        // limit on the amount has to catch it.
        QTest::newRow("1e17 on a balance of 9.3e18")
            << 2 << one << u"100000000000000000"_s << 9.3e18 << u"请输入有效金额，最多两位小数"_s;
    }
    void withdrawChecks()
    {
        QFETCH(int, accounts);
        QFETCH(std::optional<QString>, selected);
        QFETCH(QString, text);
        QFETCH(double, balance);
        QFETCH(QString, error);
        QList<PayoutAccount> list;
        // Two accounts of different types, with no default, so a passing row proves that the
        // lookup goes by id.
        if (accounts)
            list = {account(u"1"_s, PayoutMethodType::alipay), account(u"2"_s, PayoutMethodType::usdt)};
        const WithdrawCheck check = checkWithdraw(list, selected, text, balance);
        // A missing error becomes an empty string, which is how the table marks a row that passes.
        QCOMPARE(check.error.value_or(QString()), error);
        if (error.isEmpty()) {
            // Dereferencing is fine here because every row without an expected error selects
            // account "1".
            QCOMPARE(check.account.id, *selected);
            QCOMPARE(check.amount, text.toDouble());
        }
    }

    void accountChoice()
    {
        const PayoutAccount a = account(u"a"_s, PayoutMethodType::alipay);
        const PayoutAccount b = account(u"b"_s, PayoutMethodType::bankCard, true);
        const std::optional<QString> none;
        // The default wins over list order: b is second and is still chosen.
        QCOMPARE(chooseWithdrawAccount({a, b}, none), std::optional<QString>(u"b"_s)); // the default
        // A choice that is still in the list is kept even though b is the default, so reloading
        // the accounts does not undo what the user picked.
        QCOMPARE(chooseWithdrawAccount({a, b}, u"a"_s), std::optional<QString>(u"a"_s)); // kept
        // The chosen account was deleted: the default is chosen again.
        QCOMPARE(chooseWithdrawAccount({b}, u"a"_s), std::optional<QString>(u"b"_s));
        QCOMPARE(chooseWithdrawAccount({a, account(u"c"_s, PayoutMethodType::usdt)}, none),
            std::optional<QString>(u"a"_s)); // no default: the first
        // With no accounts left the earlier choice is dropped, not carried along as an id that
        // matches nothing.
        QCOMPARE(chooseWithdrawAccount({}, u"a"_s), none);
    }

    void fillAll_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        QTest::newRow("88.5") << 88.5 << true << u"88.50"_s;
        QTest::newRow("one fen") << 0.01 << true << u"0.01"_s;
        QTest::newRow("zero") << 0.0 << false << u"0.00"_s;
        // The button follows the amount as it would be written: 0.004 yuan reads 0.00, so there is
        // nothing to fill in.
        QTest::newRow("below half a fen") << 0.004 << false << u"0.00"_s;
    }
    void fillAll()
    {
        QFETCH(double, balance);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        QCOMPARE(canFillAll(balance), enabled);
        QCOMPARE(fillAllText(balance), text);
        // What "全部" puts into the field passes the amount checks against the same balance.
        if (enabled && balance >= 1) {
            // Balances under 1 are left out because the 1 yuan minimum would refuse them; one fen
            // can be filled in but not withdrawn.
            const WithdrawCheck check = checkWithdraw(
                {account(u"1"_s, PayoutMethodType::alipay)}, u"1"_s, fillAllText(balance), balance);
            QVERIFY(!check.error);
        }
    }

    void confirmText_data()
    {
        QTest::addColumn<PayoutAccount>("account");
        QTest::addColumn<QString>("destination");
        PayoutAccount alipay = account(u"1"_s, PayoutMethodType::alipay);
        alipay.account = u"13812345678"_s;
        PayoutAccount wechat = account(u"2"_s, PayoutMethodType::wechatQr);
        // Copied before the holder is set, so the two rows differ in that field alone and show
        // that the brackets vanish with an empty name.
        PayoutAccount named = wechat;
        named.holderName = u"李四"_s;
        PayoutAccount card = account(u"3"_s, PayoutMethodType::bankCard);
        card.bankName = u"招商银行"_s;
        card.account = u"6222021234567890"_s;
        PayoutAccount usdt = account(u"4"_s, PayoutMethodType::usdt);
        usdt.network = u"TRC20"_s;
        usdt.account = u"TXYZabcdefghijklmnopqrstuvwxyz1234"_s;
        // The phone number keeps its first three and last four digits: 13812345678 becomes
        // 138****5678.
        QTest::newRow("alipay") << alipay << u"支付宝（138****5678）"_s;
        QTest::newRow("wechat") << wechat << u"微信收款码"_s;
        QTest::newRow("wechat with holder") << named << u"微信收款码（李四）"_s;
        // A card shows its last four digits only, after the bank's name.
        QTest::newRow("card") << card << u"招商银行（**** 7890）"_s;
        // The address keeps six characters in front and four at the end, and the network is joined
        // to the currency.
        QTest::newRow("usdt") << usdt << u"USDT-TRC20（TXYZab...1234）"_s;
    }
    void confirmText()
    {
        QFETCH(PayoutAccount, account);
        QFETCH(QString, destination);
        QCOMPARE(withdrawConfirmText(100, account),
            u"提现 ¥100.00 至 "_s + destination + u"？\n提交后进入审核，通过前金额将冻结。"_s);
        QCOMPARE(withdrawSuccessText(1.5), u"已提交审核 ¥1.50"_s);
    }

    // --- wallet page ------------------------------------------------------------------------------

    void withdrawStatus_data()
    {
        // Status decides first. With 1 or 3 the payout code changes nothing; with 2 the payout
        // code picks both words and icon, and a code outside 0 to 4 falls back to "已通过".
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("payout");
        QTest::addColumn<QString>("words");
        QTest::addColumn<WithdrawIcon>("icon");
        using I = WithdrawIcon;
        QTest::newRow("1/0") << 1 << 0 << u"审核中"_s << I::hourglass;
        QTest::newRow("1/4") << 1 << 4 << u"审核中"_s << I::hourglass;
        QTest::newRow("3/0") << 3 << 0 << u"已拒绝"_s << I::cross;
        QTest::newRow("3/2") << 3 << 2 << u"已拒绝"_s << I::cross;
        QTest::newRow("2/0") << 2 << 0 << u"已到账"_s << I::check;
        QTest::newRow("2/3") << 2 << 3 << u"已到账"_s << I::check;
        QTest::newRow("2/1") << 2 << 1 << u"打款中"_s << I::sync;
        QTest::newRow("2/2") << 2 << 2 << u"打款中"_s << I::sync;
        QTest::newRow("2/4") << 2 << 4 << u"出款失败"_s << I::error;
        QTest::newRow("2/7") << 2 << 7 << u"已通过"_s << I::check;
        QTest::newRow("2/-1") << 2 << -1 << u"已通过"_s << I::check;
        // An unknown status keeps its words whatever the payout code, but the icon still follows
        // that code: 1 and 2 give sync, 4 gives error, 0 and 3 give check.
        QTest::newRow("5/1") << 5 << 1 << u"未知"_s << I::sync;
        QTest::newRow("5/2") << 5 << 2 << u"未知"_s << I::sync;
        QTest::newRow("5/4") << 5 << 4 << u"未知"_s << I::error;
        QTest::newRow("5/0") << 5 << 0 << u"未知"_s << I::check;
        QTest::newRow("0/3") << 0 << 3 << u"未知"_s << I::check;
    }
    void withdrawStatus()
    {
        QFETCH(int, status);
        QFETCH(int, payout);
        QFETCH(QString, words);
        QFETCH(WithdrawIcon, icon);
        QCOMPARE(withdrawStatusView(status, payout), (WithdrawStatusView{words, icon}));
        WithdrawRequest r;
        r.status = status;
        r.payoutStatus = payout;
        // The row title is built from the same words as the status view, so the two cannot drift
        // apart unnoticed.
        QCOMPARE(withdrawTitle(r), u"提现"_s + words);
    }

    void withdrawSubline_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("payout");
        QTest::addColumn<QString>("snapshot");
        QTest::addColumn<QString>("line");
        const QString t = u"3月5日 09:07"_s;
        QTest::newRow("rejected: snapshot, reason, time")
            << 3 << 0 << u"支付宝（138****5678）"_s << u"支付宝（138****5678） · 信息不符 · "_s + t;
        // The reject reason belongs to status 3 only, and the payout error in the rows below to
        // payout code 4 only.
        QTest::newRow("reason of a pending request not shown") << 1 << 0 << u"S"_s << u"S · "_s + t;
        QTest::newRow("failed payout shows its error") << 2 << 4 << u"S"_s << u"S · 账户冻结 · "_s + t;
        QTest::newRow("payout error of a running payout not shown") << 2 << 2 << u"S"_s << u"S · "_s + t;
        QTest::newRow("no snapshot leaves no separator") << 2 << 0 << QString() << t;
        // Both conditions hold here, so both texts appear, the reason before the payout error.
        QTest::newRow("rejected without snapshot") << 3 << 4 << QString() << u"信息不符 · 账户冻结 · "_s + t;
        QTest::newRow("unknown status with a failed payout") << 5 << 4 << QString() << u"账户冻结 · "_s + t;
    }
    void withdrawSubline()
    {
        QFETCH(int, status);
        QFETCH(int, payout);
        QFETCH(QString, snapshot);
        QFETCH(QString, line);
        // Every row carries a reject reason and a payout error, so a line without them proves that
        // they were held back, not that they were empty.
        WithdrawRequest r{12.5, status, snapshot, u"信息不符"_s, kTime, payout, u"账户冻结"_s};
        // The lead brings its own trailing separator, or is empty, so the time can be appended
        // directly: with no snapshot and no texts the line is just the time.
        QCOMPARE(walletrules::withdrawSublineLead(r) + walletrules::rowTime(r.createdAt), line);
        // The request stores a positive 12.5; the minus is added for display, as a withdrawal
        // takes money out.
        QCOMPARE(withdrawAmountText(r), u"-12.50"_s);
    }

    void transactionRow_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<QString>("line");
        QTest::newRow("credit") << 12.5 << u"来自 林雨桐"_s << true << u"+12.50"_s
                                << u"来自 林雨桐 · 3月5日 09:07"_s;
        QTest::newRow("debit keeps its sign")
            << -5.0 << QString() << false << u"-5.00"_s << u"3月5日 09:07"_s;
        QTest::newRow("zero") << 0.0 << QString() << false << u"0.00"_s << u"3月5日 09:07"_s;
        // Credit is judged on the amount rounded to fen, so a row that reads 0.00 gets neither a
        // plus sign nor the look of a credit.
        QTest::newRow("below half a fen is no credit")
            << 0.004 << QString() << false << u"0.00"_s << u"3月5日 09:07"_s;
        QTest::newRow("tiny debit shows no minus zero")
            << -0.004 << QString() << false << u"0.00"_s << u"3月5日 09:07"_s;
    }
    void transactionRow()
    {
        QFETCH(double, amount);
        QFETCH(QString, subtitle);
        QFETCH(bool, credit);
        QFETCH(QString, amountText);
        QFETCH(QString, line);
        // The time is handed over in UTC, 01:07, and must still read 09:07, which shows that
        // rowTime converts to the zone of Clock.
        const WalletTransaction tx{u"t"_s, amount, u"红包"_s, subtitle, kTime.toUTC()};
        QCOMPARE(isCredit(tx), credit);
        QCOMPARE(transactionAmountText(tx), amountText);
        QCOMPARE(transactionSublineLead(tx) + rowTime(tx.createdAt), line);
    }

    void cardLines()
    {
        QCOMPARE(frozenLine(0), std::optional<QString>());
        // An amount that would read 0.00 yields no line at all, the same as zero.
        QCOMPARE(frozenLine(0.004), std::optional<QString>());
        QCOMPARE(frozenLine(12.3), std::optional<QString>(u"冻结中 ¥12.30"_s));
        QCOMPARE(payoutAccountsLine(0), u"绑定支付宝、微信、银行卡或 USDT"_s);
        QCOMPARE(payoutAccountsLine(2), u"已绑定 2 个"_s);
    }

    void olderPagingNearTheEnd_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<bool>("fetch");
        // Zero distance counts as near the end, so a list too short to scroll still asks for its
        // next page.
        QTest::newRow("short list") << true << 0.0 << true;
        QTest::newRow("at 160") << true << 160.0 << true;
        // The limit itself is included: 160 fetches, 160.5 does not.
        QTest::newRow("beyond 160") << true << 160.5 << false;
        QTest::newRow("not attached") << false << 0.0 << false;
    }
    void olderPagingNearTheEnd()
    {
        QFETCH(bool, attached);
        QFETCH(double, remaining);
        QFETCH(bool, fetch);
        OlderPagingGate gate;
        // A new gate has no fetch running and no hold, so the answer depends on the two scroll
        // values alone.
        QCOMPARE(gate.shouldFetch(attached, remaining, kTime), fetch);
    }

    void olderPagingHoldsAfterAnError()
    {
        OlderPagingGate gate;
        const QDateTime t0 = kTime;
        // A refused begin must leave the gate idle; if it stayed loading, no finish would follow
        // to release it.
        QVERIFY(!gate.begin(true)); // at the end: no fetch
        QVERIFY(!gate.loading());
        QVERIFY(gate.begin(false));
        QVERIFY(!gate.begin(false)); // one fetch at a time
        // While a fetch runs, scrolling to the very end asks for nothing.
        QVERIFY(!gate.shouldFetch(true, 0, t0));
        QCOMPARE(gate.finish(0, u"无法加载更早的流水"_s, t0), OlderPagingGate::After::showError);
        QVERIFY(!gate.loading());
        // The hold lasts 2000 ms from the failure and its last instant is already open: 1999 is
        // refused, 2000 allowed.
        QVERIFY(!gate.shouldFetch(true, 0, t0.addMSecs(1999)));
        QVERIFY(gate.shouldFetch(true, 0, t0.addMSecs(2000)));

        QVERIFY(gate.begin(false));
        // Rows arrived, so the caller is told to look at the scroll position again, since it may
        // still be near the end.
        QCOMPARE(gate.finish(50, std::nullopt, t0.addSecs(3)), OlderPagingGate::After::checkAgain);
        QCOMPARE(gate.retryAt(), std::optional<QDateTime>(t0.addMSecs(2000))); // a success leaves it
        QVERIFY(gate.begin(false));
        // A page that added nothing asks for no new check, which would otherwise repeat the fetch
        // with no scrolling at all.
        QCOMPARE(gate.finish(0, std::nullopt, t0.addSecs(4)), OlderPagingGate::After::nothing);

        // A failure seen under a clock set back never shortens the hold.
        QVERIFY(gate.begin(false));
        gate.finish(0, u"x"_s, t0.addSecs(10));
        // This begin succeeds inside the hold left by the failure above: begin takes no time, so
        // the hold works only if shouldFetch is asked first.
        QVERIFY(gate.begin(false));
        gate.finish(0, u"x"_s, t0);
        // The first failure holds until 10 s + 2 s = 12000 ms; the second, seen at t0, would end
        // at 2000 ms, and the later end is kept.
        QCOMPARE(gate.retryAt(), std::optional<QDateTime>(t0.addMSecs(12000)));
    }
};

QTEST_GUILESS_MAIN(TstWalletRules)
#include "tst_wallet_rules.moc"
