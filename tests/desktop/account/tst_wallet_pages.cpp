#include "desktop/account/account_fixture.h"
#include "mobile/screens/wallet/wallet_screen_model.h"
#include "support/fake_backend_wallet.h"
#include "support/await_task.h"
#include "support/provider_probe.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <utility>

using namespace Qt::Literals::StringLiterals;

TAVRO_IMPORT_QML_MODULES()

// The wallet pages opened from the account section into the hosted panel, against the fake backend,
// as a user meets them: what they show, what they send, and where their texts appear once they closed.
class TstWalletPages : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountFixture> f;

    FakeMoney &bank() { return f->backend->money(); }

    QQuickItem *open(const QString &row, const QString &page)
    {
        // The section lays its columns out in the frame after it is shown, later on a loaded machine:
        // the row is clicked once it stands still.
        QPointF last(-1, -1);
        const bool laidOut = QTest::qWaitFor(
            [&] {
                QTest::qWait(50);
                QQuickItem *target = f->item(row);
                if (!target || target->width() <= 0 || target->height() <= 0)
                    return false;
                const QPointF at = target->mapToScene(QPointF(0, 0));
                return std::exchange(last, at) == at;
            },
            5000);
        if (!laidOut)
            return nullptr;
        f->click(row);
        if (!QTest::qWaitFor([&] { return f->item(page) != nullptr; }, 5000))
            return nullptr;
        QTest::qWait(200); // the panel's opening transition
        return f->item(page);
    }
    // Waits until `page` is the panel's top page, its push transition over.
    bool onTop(const QString &page)
    {
        if (!QTest::qWaitFor(
                [&] {
                    QQuickItem *top = f->panelPage();
                    return top && top->objectName() == page;
                },
                5000))
            return false;
        QTest::qWait(350);
        return true;
    }
    // Types as a user does: the text lands with the caret at `caret` (its end when -1), then the field
    // hears of the edit.
    void type(const QString &field, const QString &text, int caret = -1)
    {
        QQuickItem *input = f->inside(field, u"formFieldInput"_s);
        QVERIFY2(input, qPrintable(field));
        input->forceActiveFocus();
        input->setProperty("text", text);
        input->setProperty("cursorPosition", caret < 0 ? int(text.size()) : caret);
        QMetaObject::invokeMethod(f->item(field), "textEdited");
    }
    QString fieldText(const QString &field) const
    {
        QQuickItem *input = f->inside(field, u"formFieldInput"_s);
        return input ? input->property("text").toString() : QString();
    }
    int caretOf(const QString &field) const
    {
        QQuickItem *input = f->inside(field, u"formFieldInput"_s);
        return input ? input->property("cursorPosition").toInt() : -1;
    }
    QString inside(const QString &row, const QString &name) const { return f->inside(row, name)
            ? f->inside(row, name)->property("text").toString() : QString(); }
    WalletScreenModel *walletModel() const
    {
        QQuickItem *page = f->item(u"walletScreen"_s);
        return page ? qobject_cast<WalletScreenModel *>(page->property("model").value<QObject *>()) : nullptr;
    }

private slots:
    void init()
    {
        f = std::make_unique<AccountFixture>();
        QVERIFY(f->start());
    }
    void cleanup() { f.reset(); }

    // Topping up from the wallet page: the filter keeps the caret where the user typed, the chip
    // writes the field, and after the success the wallet page shows the new balance, the new row and
    // the success text.
    void rechargeFromTheWallet()
    {
        QVERIFY(open(u"deskEntry_wallet"_s, u"walletScreen"_s));
        QCOMPARE(f->text(u"walletBalance"_s), u"0.00"_s);
        QVERIFY(f->item(u"walletEmpty"_s));
        f->click(u"walletRecharge"_s);
        QVERIFY(onTop(u"rechargeScreen"_s));
        QCOMPARE(f->text(u"rechargeBalance"_s), u"当前余额 ¥0.00"_s);

        // "1x2" with the caret after the "x": the letter goes and the caret stays after the "1".
        type(u"rechargeAmount"_s, u"1x23"_s, 2);
        QCOMPARE(fieldText(u"rechargeAmount"_s), u"123"_s);
        QCOMPARE(caretOf(u"rechargeAmount"_s), 1);

        f->click(u"rechargePreset_1"_s);
        QTRY_COMPARE(fieldText(u"rechargeAmount"_s), u"100"_s);
        QVERIFY(f->item(u"rechargePreset_1"_s)->property("selected").toBool());
        f->click(u"rechargeSubmit"_s);

        QVERIFY(onTop(u"walletScreen"_s));
        QTRY_COMPARE(f->pageSnack(), u"充值 ¥100.00 成功"_s);
        QCOMPARE(f->text(u"walletBalance"_s), u"100.00"_s);
        QCOMPARE(bank().balance(f->me), 100.0);
        const QString tx = bank().wallet(f->me)->transactions.last().id;
        QTRY_VERIFY(f->item(u"txRow_"_s + tx));
        QCOMPARE(inside(u"txRow_"_s + tx, u"rowAmount"_s), u"+100.00"_s);
        QCOMPARE(inside(u"txRow_"_s + tx, u"rowTitle"_s), u"充值"_s);
        QVERIFY(!f->item(u"walletEmpty"_s));
    }

    // As the panel's first page the recharge page closes the panel, and its text becomes the
    // window's toast; a refused amount stays in the field with the page's own text.
    void rechargeFromTheAccountSection()
    {
        QVERIFY(open(u"deskEntry_recharge"_s, u"rechargeScreen"_s));
        type(u"rechargeAmount"_s, u"12.345"_s);
        f->click(u"rechargeSubmit"_s);
        QTRY_COMPARE(f->pageSnack(), u"请输入有效金额，最多两位小数"_s);
        QCOMPARE(fieldText(u"rechargeAmount"_s), u"12.345"_s);
        QCOMPARE(f->shell->server.count(u"POST"_s, u"/api/v1/wallet/recharge"_s), 0);

        type(u"rechargeAmount"_s, u"0.01"_s);
        f->click(u"rechargeSubmit"_s);
        QTRY_VERIFY(!f->item(u"rechargeScreen"_s));
        QTRY_VERIFY(f->toasts().contains(u"充值 ¥0.01 成功"_s));
        QCOMPARE(bank().balance(f->me), 0.01);
    }

    // The first frame checks the end of the list: a short history without its end flag fetches the
    // next page at once.
    void shortHistoryFetchesOnOpening()
    {
        const QDateTime start = QDateTime::currentDateTime().addDays(-3);
        for (int i = 0; i < 3; ++i)
            bank().addTransaction(f->me, 2, u"收入 %1"_s.arg(i), {}, start.addSecs(60 * i));
        QVERIFY(testing::awaitTask(f->im().pullRefreshWallet()).succeeded());
        QCOMPARE(f->im().walletTransactions().size(), 3);
        sessionOf(f->im()).wallet.walletAtEnd = false;
        QVERIFY(open(u"deskEntry_wallet"_s, u"walletScreen"_s));
        QTRY_VERIFY(f->im().walletAtEnd());
        QCOMPARE(f->shell->server.last(u"GET"_s, u"/api/v1/wallet"_s)->queryItems.queryItemValue(u"before"_s),
            f->im().walletTransactions().last().id);
    }

    // A long history waits until it is scrolled near its end, then appends the older rows.
    void longHistoryFetchesNearItsEnd()
    {
        const QDateTime start = QDateTime::currentDateTime().addDays(-3);
        for (int i = 0; i < 70; ++i)
            bank().addTransaction(f->me, 1, u"收入 %1"_s.arg(i), {}, start.addSecs(60 * i));
        QVERIFY(testing::awaitTask(f->im().pullRefreshWallet()).succeeded());
        QCOMPARE(f->im().walletTransactions().size(), 50);
        const int asked = f->shell->server.count(u"GET"_s, u"/api/v1/wallet"_s);
        QVERIFY(open(u"deskEntry_wallet"_s, u"walletScreen"_s));
        QTest::qWait(100);
        QCOMPARE(f->shell->server.count(u"GET"_s, u"/api/v1/wallet"_s), asked);
        QQuickItem *list = f->item(u"walletList"_s);
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_COMPARE(walletModel()->transactions()->count(), 70);
        QCOMPARE(f->shell->server.count(u"GET"_s, u"/api/v1/wallet"_s), asked + 1);
    }

    // ---- withdrawal ----

    // From the wallet page: the default account is chosen, declining sends nothing, and a confirmed
    // withdrawal closes the page; the wallet page shows the frozen amount and the request at once.
    void withdrawFromTheWallet()
    {
        bank().setBalance(f->me, 100);
        bank().addPayoutAccount(f->me, {.type = 3, .holderName = u"李四"_s, .account = u"6222021234567890"_s,
            .bankName = u"工商银行"_s});
        const QString card = bank().addPayoutAccount(f->me, {.type = 3, .holderName = u"李四"_s,
            .account = u"6222021234560001"_s, .bankName = u"招商银行"_s, .isDefault = true});
        QVERIFY(testing::awaitTask(f->im().pullRefreshWallet()).succeeded());
        QVERIFY(open(u"deskEntry_wallet"_s, u"walletScreen"_s));
        QCOMPARE(f->text(u"walletAccountsLine"_s), u"已绑定 2 个"_s);
        f->click(u"walletWithdraw"_s);
        QVERIFY(onTop(u"withdrawScreen"_s));
        QCOMPARE(f->text(u"withdrawBalance"_s), u"可提现余额 ¥100.00"_s);
        QVERIFY(f->inside(u"withdrawAccount_"_s + card, u"optionMark"_s)->childItems().first()->isVisible());

        type(u"withdrawAmount"_s, u"30"_s);
        f->click(u"withdrawSubmit"_s);
        QTRY_COMPARE(f->text(u"confirmMessage"_s),
            u"提现 ¥30.00 至 招商银行（**** 0001）？\n提交后进入审核，通过前金额将冻结。"_s);
        f->click(u"confirmCancel"_s);
        QTRY_VERIFY(!f->item(u"confirmMessage"_s));
        QCOMPARE(f->shell->server.count(u"POST"_s, u"/api/v1/wallet/withdraw"_s), 0);
        QCOMPARE(fieldText(u"withdrawAmount"_s), u"30"_s);

        f->click(u"withdrawSubmit"_s);
        QTRY_VERIFY(f->item(u"confirmAccept"_s));
        QTest::qWait(200); // the dialog's opening
        f->click(u"confirmAccept"_s);
        QVERIFY(onTop(u"walletScreen"_s));
        QTRY_COMPARE(f->pageSnack(), u"已提交审核 ¥30.00"_s);
        QCOMPARE(f->text(u"walletBalance"_s), u"70.00"_s);
        QCOMPARE(f->text(u"walletFrozen"_s), u"冻结中 ¥30.00"_s);
        QCOMPARE(inside(u"withdrawRow_0"_s, u"rowTitle"_s), u"提现审核中"_s);
        QCOMPARE(inside(u"withdrawRow_0"_s, u"rowAmount"_s), u"-30.00"_s);
        QCOMPARE(bank().frozen(f->me), 30.0);
        QCOMPARE(f->shell->server.count(u"POST"_s, u"/api/v1/wallet/withdraw"_s), 1);
    }

    // Without an account the page says so before it looks at the amount; binding one from here and
    // coming back shows it chosen.
    void withdrawAfterBindingTheFirstAccount()
    {
        bank().setBalance(f->me, 20);
        QVERIFY(testing::awaitTask(f->im().pullRefreshWallet()).succeeded());
        QVERIFY(open(u"deskEntry_withdraw"_s, u"withdrawScreen"_s));
        f->click(u"withdrawAll"_s);
        QTRY_COMPARE(fieldText(u"withdrawAmount"_s), u"20.00"_s);
        f->click(u"withdrawSubmit"_s);
        QTRY_COMPARE(f->pageSnack(), u"请先绑定收款账户"_s);

        f->click(u"withdrawBind"_s);
        QVERIFY(onTop(u"payoutAccountsScreen"_s));
        f->click(u"payoutEmptyAdd"_s);
        QTRY_VERIFY(f->item(u"payoutMethod_0"_s));
        QTest::qWait(300); // the sheet's opening
        f->click(u"payoutMethod_0"_s);
        QVERIFY(onTop(u"bindPayoutScreen"_s));
        type(u"bindName"_s, u"张三"_s);
        type(u"bindAccount"_s, u"13800138000"_s);
        f->click(u"bindSave"_s);
        QVERIFY(onTop(u"payoutAccountsScreen"_s));
        QTRY_COMPARE(f->pageSnack(), u"收款账户已绑定"_s);
        QMetaObject::invokeMethod(f->item(u"panelNavigator"_s), "back");
        QVERIFY(onTop(u"withdrawScreen"_s));
        const QString id = f->im().payoutAccounts().first().id;
        QVERIFY(f->inside(u"withdrawAccount_"_s + id, u"optionMark"_s)->childItems().first()->isVisible());
        QCOMPARE(fieldText(u"withdrawAmount"_s), u"20.00"_s);
    }

    // ---- payout accounts ----

    // Binding each method through the pages: the picker, the method's own fields, the switch that a
    // first account cannot turn off, and the new row with its default mark.
    void bindEachMethod_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("line");
        QTest::newRow("alipay") << 0 << "支付宝 · 138****8000";
        QTest::newRow("wechat") << 1 << "微信收款码 · 已上传收款码";
        QTest::newRow("bank card") << 2 << "银行卡 · 工商银行 · **** 7890";
        QTest::newRow("usdt") << 3 << "USDT · ERC20 · 0xaaaa...aaaa";
    }
    void bindEachMethod()
    {
        QFETCH(int, method);
        QFETCH(QString, line);
        QVERIFY(open(u"deskEntry_payout"_s, u"payoutAccountsScreen"_s));
        QVERIFY(f->item(u"payoutEmpty"_s));
        f->click(u"payoutAdd"_s);
        QTRY_VERIFY(f->item(u"payoutMethod_%1"_s.arg(method)));
        QTest::qWait(300); // the sheet's opening
        f->click(u"payoutMethod_%1"_s.arg(method));
        QVERIFY(onTop(u"bindPayoutScreen"_s));
        QCOMPARE(f->panelPage()->property("title").toString(),
            QStringList({u"绑定支付宝"_s, u"绑定微信收款码"_s, u"绑定银行卡"_s, u"绑定USDT"_s}).at(method));
        QQuickItem *toggle = f->item(u"bindDefaultSwitch"_s);
        QVERIFY(toggle->property("checked").toBool());
        QVERIFY(!toggle->isEnabled());
        QCOMPARE(f->text(u"bindDefaultNote"_s), u"当前仅有这一个账户，将作为默认"_s);

        switch (method) {
        case 0:
            type(u"bindName"_s, u"张三"_s);
            type(u"bindAccount"_s, u"13800138000"_s);
            break;
        case 1: {
            QTemporaryDir dir;
            const QString path = dir.filePath(u"payee.png"_s);
            QImage image(32, 32, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            QVERIFY(image.save(path));
            FilePicker::install(std::make_shared<FixedPicker>(path));
            QVERIFY(f->item(u"bindQrPlaceholder"_s));
            f->click(u"bindQrPicker"_s);
            QTRY_VERIFY(f->item(u"pictureFromAlbum"_s));
            QTest::qWait(300);
            QVERIFY(!f->item(u"pictureRemove"_s));
            f->click(u"pictureFromAlbum"_s);
            QTRY_VERIFY(f->item(u"bindQrImage"_s));
            QTRY_VERIFY(f->item(u"bindQrImage"_s)->property("ready").toBool());
            f->click(u"bindSave"_s);
            QVERIFY(onTop(u"payoutAccountsScreen"_s));
            break;
        }
        case 2:
            type(u"bindName"_s, u"李四"_s);
            type(u"bindBank"_s, u"工商银行"_s);
            // Letters cannot go into the card number; the caret stays where it was typed.
            type(u"bindAccount"_s, u"6222 02x12 3456 7890"_s, 8);
            QCOMPARE(fieldText(u"bindAccount"_s), u"6222021234567890"_s);
            QCOMPARE(caretOf(u"bindAccount"_s), 6);
            break;
        case 3:
            f->click(u"bindNetwork_ERC20"_s);
            type(u"bindAccount"_s, u"0x"_s + QString(40, u'a'));
            break;
        }
        if (method != 1) {
            f->click(u"bindSave"_s);
            QVERIFY(onTop(u"payoutAccountsScreen"_s));
        }
        QTRY_COMPARE(f->pageSnack(), u"收款账户已绑定"_s);
        QCOMPARE(f->im().payoutAccounts().size(), 1);
        const QString row = u"payoutRow_"_s + f->im().payoutAccounts().first().id;
        QTRY_VERIFY(f->item(row));
        QCOMPARE(inside(row, u"payoutLine"_s), line);
        QVERIFY(f->inside(row, u"payoutDefault"_s));
        QVERIFY(!f->item(u"payoutEmpty"_s));
    }

    // Editing keeps what is not changed and goes to the account's address; unbinding asks first, and
    // the list follows both.
    void editAndRemoveAnAccount()
    {
        const QString id = bank().addPayoutAccount(
            f->me, {.type = 1, .holderName = u"张三"_s, .account = u"zs@example.com"_s, .isDefault = true});
        QVERIFY(testing::awaitTask(f->im().pullRefreshWallet()).succeeded());
        QVERIFY(open(u"deskEntry_payout"_s, u"payoutAccountsScreen"_s));
        const QString row = u"payoutRow_"_s + id;
        QCOMPARE(inside(row, u"payoutTitle"_s), u"张三"_s);
        f->click(row);
        QVERIFY(onTop(u"bindPayoutScreen"_s));
        QCOMPARE(f->panelPage()->property("title").toString(), u"编辑支付宝"_s);
        QCOMPARE(fieldText(u"bindAccount"_s), u"zs@example.com"_s);
        type(u"bindName"_s, u"张三丰"_s);
        f->click(u"bindSaveBar"_s);
        QVERIFY(onTop(u"payoutAccountsScreen"_s));
        QTRY_COMPARE(f->pageSnack(), u"收款账户已更新"_s);
        QTRY_COMPARE(inside(row, u"payoutTitle"_s), u"张三丰"_s);
        QCOMPARE(bank().wallet(f->me)->accounts.first().account, u"zs@example.com"_s);

        f->click(row);
        QVERIFY(onTop(u"bindPayoutScreen"_s));
        f->click(u"bindRemove"_s);
        QTRY_COMPARE(f->text(u"confirmMessage"_s), u"确定解除支付宝账户绑定？"_s);
        QTest::qWait(200);
        f->click(u"confirmAccept"_s);
        QVERIFY(onTop(u"payoutAccountsScreen"_s));
        QTRY_VERIFY(f->item(u"payoutEmpty"_s));
        QVERIFY(!f->item(row));
        QCOMPARE(f->shell->server.count(u"DELETE"_s, u"/api/v1/payout-accounts/"_s + id), 1);
    }
};

QTEST_MAIN(TstWalletPages)
#include "tst_wallet_pages.moc"
