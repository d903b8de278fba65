#include "desktop/account/account_fixture.h"
#include "mobile/screens/wallet/wallet_screen_model.h"
#include "support/fake_backend_wallet.h"
#include "support/await_task.h"
#include "support/provider_probe.h"

#include <QtTest>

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
        // The section lays its columns out in the frame after it is shown.
        QTest::qWait(100);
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
};

QTEST_MAIN(TstWalletPages)
#include "tst_wallet_pages.moc"
