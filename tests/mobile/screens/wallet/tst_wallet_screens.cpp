#include "mobile/models/clock.h"
#include "mobile/models/money.h"
#include "mobile/screens/wallet/recharge_screen_model.h"
#include "mobile/screens/wallet/wallet_screen_model.h"
#include "support/conversation_fixture.h"
#include "support/fake_backend_wallet.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kWallet = u"/api/v1/wallet"_s;
const QString kRecharge = u"/api/v1/wallet/recharge"_s;

QStringList idsOf(const WalletHistoryModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(model.data(model.index(i), WalletHistoryModel::IdRole).toString());
    return out;
}
} // namespace

// The wallet page's and the recharge page's models over a signed-in provider and the stateful
// backend: the history's paging and its hold after a failure, how rows follow the wallet, and the
// recharge checks with its one request per tap.
class TstWalletScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<ConversationFixture> f;

    ImProvider &im() { return *f->im; }
    FakeMoney &bank() { return f->backend.money(); }

    // `count` transactions of the signed-in user, a minute apart, the newest last.
    void seedHistory(int count)
    {
        const QDateTime start = QDateTime::currentDateTime().addDays(-2);
        for (int i = 0; i < count; ++i)
            bank().addTransaction(f->me, 1.0, u"充值 %1"_s.arg(i + 1), {}, start.addSecs(60 * i));
    }
    bool signIn()
    {
        if (!f->signIn())
            return false;
        return QTest::qWaitFor([this] { return !im().walletTransactions().isEmpty() || im().walletAtEnd(); });
    }

private slots:
    void init() { f = std::make_unique<ConversationFixture>(); }
    void cleanup()
    {
        f.reset();
        Clock::setNow(std::nullopt);
    }

    // ---- wallet page ----

    // Near the end the next page comes and is appended below the shown rows, which stay where they
    // were; at the end of the history nothing more is asked for.
    void olderPagesAppendBelow()
    {
        seedHistory(120);
        QVERIFY(signIn());
        WalletScreenModel vm(&im());
        QAbstractItemModelTester tester(vm.transactions(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(vm.transactions()->count(), 50);
        const QStringList first = idsOf(*vm.transactions());
        QSignalSpy inserted(vm.transactions(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(vm.transactions(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(vm.transactions(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(vm.transactions(), &QAbstractItemModel::dataChanged);
        QSignalSpy added(&vm, &WalletScreenModel::olderAdded);

        // Far from the end nothing is fetched.
        vm.scrolled(true, 161);
        vm.scrolled(false, 0);
        QTest::qWait(50);
        QCOMPARE(f->requestsOf(u"GET"_s, kWallet), 1);

        vm.scrolled(true, 160);
        QTRY_COMPARE(vm.transactions()->count(), 100);
        QCOMPARE(added.size(), 1);
        QCOMPARE(idsOf(*vm.transactions()).first(50), first);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 50);
        QCOMPARE(removed.size() + reset.size() + changed.size(), 0);
        QCOMPARE(f->server.last(u"GET"_s, kWallet)->queryItems.queryItemValue(u"before"_s), first.last());

        vm.scrolled(true, 0);
        QTRY_COMPARE(vm.transactions()->count(), 120);
        QVERIFY(im().walletAtEnd());
        const int asked = f->requestsOf(u"GET"_s, kWallet);
        vm.scrolled(true, 0);
        QTest::qWait(50);
        QCOMPARE(f->requestsOf(u"GET"_s, kWallet), asked);

        // The rows are the server's, newest first, with their texts formatted for the page.
        QCOMPARE(vm.transactions()->data(vm.transactions()->index(0), WalletHistoryModel::TitleRole).toString(),
            u"充值 120"_s);
        QCOMPARE(vm.transactions()->data(vm.transactions()->index(119), WalletHistoryModel::AmountRole).toString(),
            u"+1.00"_s);
    }

    // The server's ids may be absent or repeat: every transaction is a row, in list order, also when
    // a page of them is appended and when the list is diffed afterwards.
    void everyTransactionIsARow()
    {
        const auto list = [](const QStringList &ids) {
            QList<WalletTransaction> out;
            for (const QString &id : ids) {
                WalletTransaction t;
                t.id = id;
                t.title = u"流水 %1"_s.arg(out.size());
                t.amount = 1.0;
                out.append(t);
            }
            return out;
        };
        const auto titles = [](const WalletHistoryModel &m) {
            QStringList out;
            for (int i = 0; i < m.rowCount(); ++i)
                out.append(m.data(m.index(i), WalletHistoryModel::TitleRole).toString());
            return out;
        };
        WalletHistoryModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<WalletTransaction> txs = list({QString(), QString(), u"a"_s, u"a"_s, u"b"_s});
        m.show(txs, false);
        QCOMPARE(titles(m), (QStringList{u"流水 0"_s, u"流水 1"_s, u"流水 2"_s, u"流水 3"_s, u"流水 4"_s}));
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        txs.append(list({u"x"_s, u"a"_s, QString()}));
        txs[5].title = u"流水 5"_s;
        txs[6].title = u"流水 6"_s;
        txs[7].title = u"流水 7"_s;
        m.show(txs, true);
        QCOMPARE(m.count(), 8);
        QCOMPARE(titles(m).last(3), (QStringList{u"流水 5"_s, u"流水 6"_s, u"流水 7"_s}));
        // The first of two equal ids goes: one row goes, the rest stay.
        txs.removeAt(2);
        m.show(txs, false);
        QCOMPARE(m.count(), 7);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(titles(m), (QStringList{u"流水 0"_s, u"流水 1"_s, u"流水 3"_s, u"流水 4"_s, u"流水 5"_s,
                                u"流水 6"_s, u"流水 7"_s}));
    }

    // A failed page shows its text and holds every further fetch for two seconds; the first scroll
    // after that tries again, and a second fetch never starts while one runs.
    void failedPageHoldsFetchesForTwoSeconds()
    {
        seedHistory(60);
        QVERIFY(signIn());
        WalletScreenModel vm(&im());
        const QString before = im().walletTransactions().last().id;
        f->server.once(u"GET"_s, kWallet + u"?before="_s + before, FakeReply::fail(500, u"流水服务繁忙"_s));
        const QDateTime t0 = QDateTime::currentDateTime();
        Clock::setNow(t0);
        QSignalSpy notices(&vm, &WalletScreenModel::notice);

        vm.scrolled(true, 0);
        vm.scrolled(true, 0); // while the first runs
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), u"流水服务繁忙"_s);
        QCOMPARE(f->requestsOf(u"GET"_s, kWallet), 2);

        Clock::setNow(t0.addMSecs(1999));
        vm.scrolled(true, 0);
        QTest::qWait(50);
        QCOMPARE(f->requestsOf(u"GET"_s, kWallet), 2);

        Clock::setNow(t0.addMSecs(2000));
        vm.scrolled(true, 0);
        QTRY_COMPARE(vm.transactions()->count(), 60);
        QCOMPARE(f->requestsOf(u"GET"_s, kWallet), 3);
        QCOMPARE(notices.size(), 1);
    }

    // The card and the rows follow every wallet the provider applies; a refresh replaces the history
    // (the newest page) and keeps the rows that are still in it.
    void pageFollowsTheWallet()
    {
        seedHistory(3);
        QVERIFY(signIn());
        WalletScreenModel vm(&im());
        QAbstractItemModelTester tester(vm.withdrawals(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(vm.balanceText(), u"3.00"_s);
        QCOMPARE(vm.frozenLine(), QString());
        QCOMPARE(vm.accountsLine(), u"绑定支付宝、微信、银行卡或 USDT"_s);
        QCOMPARE(vm.withdrawals()->count(), 0);

        const QString account = bank().addPayoutAccount(
            f->me, {.type = 1, .holderName = u"张三"_s, .account = u"13800138000"_s, .isDefault = true});
        const QDateTime earlier = QDateTime::currentDateTime().addSecs(-600);
        QVERIFY(!bank().requestWithdrawal(f->me, account, 1, earlier).error);
        QSignalSpy refreshed(&vm, &WalletScreenModel::refreshed);
        vm.refresh();
        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(vm.balanceText(), u"2.00"_s);
        QCOMPARE(vm.frozenLine(), u"冻结中 ¥1.00"_s);
        QCOMPARE(vm.accountsLine(), u"已绑定 1 个"_s);
        QCOMPARE(vm.withdrawals()->count(), 1);
        QCOMPARE(vm.transactions()->count(), 4);

        // A newer withdrawal goes in above the one shown; that row is not announced as changed.
        QSignalSpy inserted(vm.withdrawals(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(vm.withdrawals(), &QAbstractItemModel::dataChanged);
        QVERIFY(!bank().requestWithdrawal(f->me, account, 1).error);
        vm.refresh();
        QTRY_COMPARE(refreshed.size(), 2);
        QCOMPARE(vm.withdrawals()->count(), 2);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(vm.withdrawals()->data(vm.withdrawals()->index(1), WithdrawalListModel::TitleRole).toString(),
            u"提现审核中"_s);
        QCOMPARE(vm.withdrawals()->data(vm.withdrawals()->index(1), WithdrawalListModel::IconRole).toString(),
            u"hourglass_empty"_s);
    }

    void failedRefreshKeepsWhatIsShown()
    {
        seedHistory(2);
        QVERIFY(signIn());
        WalletScreenModel vm(&im());
        // An answer whose data is no wallet object.
        f->server.once(u"GET"_s, kWallet, FakeReply::ok(u"维护中"_s));
        QSignalSpy notices(&vm, &WalletScreenModel::notice);
        QSignalSpy refreshed(&vm, &WalletScreenModel::refreshed);
        vm.refresh();
        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), u"刷新失败"_s);
        QCOMPARE(vm.transactions()->count(), 2);
        QVERIFY(!vm.refreshing());
    }

    // ---- recharge page ----

    void rechargeChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<double>("balance");

        const QString form = u"请输入有效金额，最多两位小数"_s;
        QTest::newRow("empty") << "" << form << "" << 10.0;
        QTest::newRow("three decimals") << "12.345" << form << "" << 10.0;
        QTest::newRow("leading point") << ".5" << form << "" << 10.0;
        QTest::newRow("trailing point") << "5." << form << "" << 10.0;
        QTest::newRow("zero, refused before any request") << "0.00" << "请输入有效金额" << "" << 10.0;
        QTest::newRow("the smallest amount") << "0.01" << "" << "充值 ¥0.01 成功" << 10.01;
        QTest::newRow("blanks around a preset") << " 100 " << "" << "充值 ¥100.00 成功" << 110.0;
        QTest::newRow("one decimal") << "12.5" << "" << "充值 ¥12.50 成功" << 22.5;
    }
    void rechargeChecks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, notice);
        QFETCH(QString, snack);
        QFETCH(double, balance);
        bank().setBalance(f->me, 10);
        QVERIFY(signIn());
        RechargeScreenModel vm(&im());
        QSignalSpy notices(&vm, &RechargeScreenModel::notice);
        QSignalSpy succeeded(&vm, &RechargeScreenModel::succeeded);
        vm.setAmountText(typed);
        vm.submit();
        QTRY_COMPARE(notices.size() + succeeded.size(), 1);
        if (!notice.isEmpty()) {
            QCOMPARE(notices.first().first().toString(), notice);
            QCOMPARE(f->requestsOf(u"POST"_s, kRecharge), 0);
            QCOMPARE(vm.amountText(), typed);
        } else {
            QCOMPARE(succeeded.first().first().toString(), snack);
            QCOMPARE(f->requestsOf(u"POST"_s, kRecharge), 1);
        }
        QCOMPARE(im().walletBalance(), balance);
        QTRY_COMPARE(vm.balanceLine(), u"当前余额 ¥"_s + money::format(balance));
    }

    // Each tap would credit the wallet once more: a second tap while the first runs sends nothing,
    // and a tap after it has finished is a new top-up.
    void rechargeOncePerTap()
    {
        QVERIFY(signIn());
        RechargeScreenModel vm(&im());
        QSignalSpy succeeded(&vm, &RechargeScreenModel::succeeded);
        vm.setAmountText(u"50"_s);
        vm.submit();
        QVERIFY(vm.busy());
        vm.submit();
        QTRY_COMPARE(succeeded.size(), 1);
        QCOMPARE(f->requestsOf(u"POST"_s, kRecharge), 1);
        QCOMPARE(im().walletBalance(), 50.0);
        vm.submit();
        QTRY_COMPARE(succeeded.size(), 2);
        QCOMPARE(im().walletBalance(), 100.0);
    }

    // Choosing a chip writes its amount even when it is chosen already; the chips follow the text.
    void presetsFollowTheText()
    {
        QVERIFY(signIn());
        RechargeScreenModel vm(&im());
        QCOMPARE(vm.presetLabels(), (QStringList{u"¥50"_s, u"¥100"_s, u"¥200"_s, u"¥500"_s, u"¥1000"_s, u"¥2000"_s}));
        QCOMPARE(vm.selectedPreset(), -1);
        vm.choosePreset(2);
        QCOMPARE(vm.amountText(), u"200"_s);
        QCOMPARE(vm.selectedPreset(), 2);
        vm.setAmountText(u"1000.00"_s);
        QCOMPARE(vm.selectedPreset(), -1);
        vm.choosePreset(4);
        QCOMPARE(vm.amountText(), u"1000"_s);
        QCOMPARE(vm.selectedPreset(), 4);
    }
};

QTEST_MAIN(TstWalletScreens)
#include "tst_wallet_screens.moc"
