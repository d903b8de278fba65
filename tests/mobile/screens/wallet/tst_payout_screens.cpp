/*
 * Runs the withdrawal and binding models with no QML page, acting through their setters and slots
 * and watching their signals with spies. Accounts and balances are seeded in the fake backend
 * before sign-in, so a model finds them when it is built. Requests finish asynchronously, so
 * results are polled, then checked in three places: the signals, the requests the server recorded
 * and the provider's own state. Counting requests shows that a repeated press sent nothing more.
 */
#include "mobile/core/io/local_file.h"
#include "mobile/screens/wallet/bind_payout_model.h"
#include "mobile/screens/wallet/withdraw_screen_model.h"
#include "mobile/widgets/file_picker.h"
#include "support/conversation_fixture.h"
#include "support/fake_backend_wallet.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kWithdraw = u"/api/v1/wallet/withdraw"_s;
const QString kAccounts = u"/api/v1/payout-accounts"_s;

// Answers every pick with one path.
class OnePicture : public FilePicker {
public:
    explicit OnePicture(QString path) : _path(std::move(path)) { }
    QCoro::Task<std::optional<QString>> pick(Source) override { co_return std::optional<QString>(_path); }

private:
    QString _path;
};
} // namespace

// The withdrawal page's and the binding page's models over a signed-in provider and the stateful
// backend: the account choice, the confirmation and its one request, and what a binding sends for
// each method, with the form's own checks before anything leaves.
class TstPayoutScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<ConversationFixture> f;
    // Lives as long as the test object, so picture() gives the same path in every case and a
    // second call just rewrites the same image.
    QTemporaryDir dir;

    ImProvider &im() { return *f->im; }
    FakeMoney &bank() { return f->backend.money(); }
    bool refreshed()
    {
        const auto result = testing::awaitTask(im().pullRefreshWallet());
        return result.succeeded() && !*result.value;
    }
    // Adds the account on the backend only and returns its id, so it is called before signIn().
    // Type 1 here is Alipay: the backend counts methods from 1, PayoutMethodType from 0.
    QString alipay(const QString &name, bool isDefault)
    {
        return bank().addPayoutAccount(
            f->me, {.type = 1, .holderName = name, .account = u"13800138000"_s, .isDefault = isDefault});
    }
    // Writes the file without remembering it as picked; cases that need that do it themselves or
    // go through the picker.
    QString picture()
    {
        const QString path = dir.filePath(u"payee.png"_s);
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::green);
        image.save(path);
        return path;
    }

private slots:
    void init()
    {
        f = std::make_unique<ConversationFixture>();
        // A path remembered by an earlier case would still count as picked, and picture() reuses
        // its path.
        LocalFileRegistry::clear();
    }
    void cleanup()
    {
        // The picker is installed globally and would otherwise stay in place for later cases.
        FilePicker::install(nullptr);
        f.reset();
    }

    // ---- withdrawal ----

    // The default account is chosen; a choice of the user stays until its account goes, and then the
    // default one is chosen again.
    void accountChoiceFollowsTheAccounts()
    {
        const QString first = alipay(u"甲"_s, false);
        const QString second = alipay(u"乙"_s, true);
        QVERIFY(f->signIn());
        WithdrawScreenModel vm(&im());
        // Watches the list for the whole case and turns a broken model signal or index into a test
        // failure.
        QAbstractItemModelTester tester(vm.accounts(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The second account wins because it is the default, not because of its place in the list.
        QCOMPARE(vm.selectedId(), second);
        vm.select(first);
        QCOMPARE(vm.selectedId(), first);
        // Rows follow the order in which the accounts were added, and the selected mark moves with
        // the choice: exactly one of the two rows carries it.
        QCOMPARE(vm.accounts()->data(vm.accounts()->index(0), PayoutAccountListModel::SelectedRole).toBool(), true);
        QCOMPARE(vm.accounts()->data(vm.accounts()->index(1), PayoutAccountListModel::SelectedRole).toBool(), false);
        // The chosen account is removed through the provider, not the model, so the model has to
        // notice the change by itself.
        QVERIFY(testing::awaitTask(im().removePayoutAccount(first)).succeeded());
        QTRY_COMPARE(vm.accounts()->count(), 1);
        QCOMPARE(vm.selectedId(), second);
        vm.select(u"404"_s); // not an account: the choice stays
        QCOMPARE(vm.selectedId(), second);
    }

    // What the user confirmed goes once: the amount and account of the question, whatever the field
    // holds by then, and a second "确认" while it runs sends nothing. The wallet that comes back is
    // applied at once.
    void confirmedWithdrawalGoesOnce()
    {
        bank().setBalance(f->me, 100);
        const QString account = alipay(u"张三"_s, true);
        QVERIFY(f->signIn());
        WithdrawScreenModel vm(&im());
        QSignalSpy asked(&vm, &WithdrawScreenModel::confirmRequested);
        QSignalSpy succeeded(&vm, &WithdrawScreenModel::succeeded);
        QSignalSpy notices(&vm, &WithdrawScreenModel::notice);

        vm.setAmountText(u"60"_s);
        vm.submit();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(0).toString(), u"确认提现"_s);
        // The question shows the amount with two decimals and the account masked: 13800138000
        // keeps its first three and last four digits.
        QCOMPARE(asked.first().at(1).toString(), u"提现 ¥60.00 至 支付宝（138****8000）？\n提交后进入审核，通过前金额将冻结。"_s);
        // The field changes between question and answer. The request must still carry the 60 that
        // was asked about, not 100.
        vm.setAmountText(u"100"_s);
        vm.confirm();
        // Busy is set before confirm() returns, which is what turns down the next two calls.
        QVERIFY(vm.busy());
        vm.confirm();
        vm.submit(); // while the request runs
        QTRY_COMPARE(succeeded.size(), 1);
        QCOMPARE(succeeded.first().first().toString(), u"已提交审核 ¥60.00"_s);
        // Still one question: submit() during the request did not ask again.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(notices.size(), 0);
        QCOMPARE(f->requestsOf(u"POST"_s, kWithdraw), 1);
        const QJsonObject body = f->server.last(u"POST"_s, kWithdraw)->jsonObject();
        QCOMPARE(body.value(u"amount"_s).toDouble(), 60.0);
        // The id is a string in the app but goes out as a JSON number.
        QCOMPARE(body.value(u"payout_account_id"_s).toInteger(), account.toLongLong());
        // 60 of the 100 is frozen until the review, which leaves 40. No refresh is asked for here,
        // so the figures come from the withdrawal itself.
        QCOMPARE(im().walletBalance(), 40.0);
        QCOMPARE(im().walletFrozen(), 60.0);
        QCOMPARE(im().withdrawRequests().size(), 1);
    }

    void declinedOrRefusedWithdrawalChangesNothing()
    {
        bank().setBalance(f->me, 100);
        alipay(u"张三"_s, true);
        QVERIFY(f->signIn());
        WithdrawScreenModel vm(&im());
        QSignalSpy notices(&vm, &WithdrawScreenModel::notice);
        QSignalSpy asked(&vm, &WithdrawScreenModel::confirmRequested);

        // Fills in the whole balance, written with two decimals.
        vm.fillAll();
        QCOMPARE(vm.amountText(), u"100.00"_s);
        vm.submit();
        QCOMPARE(asked.size(), 1);
        vm.decline();
        vm.confirm(); // nothing is pending any more
        // Nothing is expected to happen, so there is nothing to poll for; the wait gives a wrongly
        // sent request time to arrive.
        QTest::qWait(50);
        QCOMPARE(f->requestsOf(u"POST"_s, kWithdraw), 0);
        // Declining drops the question but keeps the amount, so the user can submit again without
        // typing it anew.
        QCOMPARE(vm.amountText(), u"100.00"_s);

        // The server's refusal is shown as it comes, and the page stays as it was.
        f->server.once(u"POST"_s, kWithdraw, FakeReply::fail(1, u"今日提现次数已达上限"_s));
        vm.submit();
        vm.confirm();
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), u"今日提现次数已达上限"_s);
        QCOMPARE(im().walletBalance(), 100.0);
        QVERIFY(!vm.busy());
    }

    // ---- binding ----

    // Each method sends its own fields, cleaned; the first account is always the default.
    void bindEachMethod_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("bankName");
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("sentAccount");
        QTest::addColumn<QString>("sentBank");
        QTest::addColumn<QString>("sentNetwork");

        // Every row but the last offers ERC20 to a method without a network and expects an empty
        // one to be sent. The bank name, in contrast, goes along even for Alipay.
        QTest::newRow("alipay by e-mail") << 0 << " 张三 " << "zs@example.com" << "工行" << "ERC20"
                                          << "zs@example.com" << "工行" << "";
        // The typed account is dropped, since this method is identified by its picture.
        QTest::newRow("wechat payee code") << 1 << "" << "ignored" << "" << "ERC20" << "" << "" << "";
        QTest::newRow("card typed in groups") << 2 << "李四" << "6222 0212 3456 7890" << " 中国工商银行 " << "ERC20"
                                              << "6222021234567890" << "中国工商银行" << "";
        QTest::newRow("usdt on erc20") << 3 << "币安" << "0x" + QString(40, u'a') << "" << "ERC20"
                                       << "0x" + QString(40, u'a') << "" << "ERC20";
    }
    void bindEachMethod()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, account);
        QFETCH(QString, bankName);
        QFETCH(QString, network);
        QFETCH(QString, sentAccount);
        QFETCH(QString, sentBank);
        QFETCH(QString, sentNetwork);
        QVERIFY(f->signIn());
        // Installed for every row, though only the WeChat row picks. Going through the picker is
        // what makes the file count as picked and lets the preview show it.
        FilePicker::install(std::make_shared<OnePicture>(picture()));
        BindPayoutModel vm(&im(), PayoutMethodType(type), std::nullopt);
        // With no account yet, the switch is on and locked before anything is entered, and the
        // case never touches it.
        QCOMPARE(vm.defaultOn(), true);
        QCOMPARE(vm.defaultEnabled(), false);
        QCOMPARE(vm.defaultNote(), u"当前仅有这一个账户，将作为默认"_s);
        QSignalSpy saved(&vm, &BindPayoutModel::saved);
        QSignalSpy notices(&vm, &BindPayoutModel::notice);
        vm.setHolderName(name);
        vm.setAccountText(account);
        vm.setBankName(bankName);
        vm.setNetwork(network);
        if (type == 1) {
            vm.pickQr(BindPayoutModel::Album);
            // Picking runs as a coroutine, so the picture may be set after pickQr() has returned.
            QTRY_VERIFY(vm.hasQr());
            QCOMPARE(vm.qrPreview(), picture());
        }
        vm.save();
        QVERIFY(vm.busy());
        // A second press while the first save runs; the single POST below shows that it was
        // ignored.
        vm.save();
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved.first().first().toString(), u"收款账户已绑定"_s);
        QCOMPARE(notices.size(), 0);
        QCOMPARE(f->requestsOf(u"POST"_s, kAccounts), 1);
        const QJsonObject body = f->server.last(u"POST"_s, kAccounts)->jsonObject();
        // The form counts methods from 0 and the server from 1, so Alipay, 0 here, goes out as 1.
        QCOMPARE(body.value(u"type"_s).toInt(), type + 1);
        QCOMPARE(body.value(u"holder_name"_s).toString(), name.trimmed());
        QCOMPARE(body.value(u"account"_s).toString(), sentAccount);
        QCOMPARE(body.value(u"bank_name"_s).toString(), sentBank);
        QCOMPARE(body.value(u"network"_s).toString(), sentNetwork);
        QCOMPARE(body.value(u"is_default"_s).toBool(), true);
        if (type == 1) {
            // The picture is uploaded first, and the account then carries the server path that
            // came back, not the local one.
            QCOMPARE(f->requestsOf(u"POST"_s, u"/api/v1/upload/image"_s), 1);
            QVERIFY(body.value(u"qr_image"_s).toString().startsWith(u"/uploads/"_s));
        }
        QCOMPARE(im().payoutAccounts().size(), 1);
        QVERIFY(im().payoutAccounts().first().isDefault);
    }

    // The form's checks show under their fields and send nothing; a WeChat form has none, and the
    // state object's own text for a missing picture comes as a notice.
    void formRefusals_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("bankName");
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("bankError");
        QTest::addColumn<QString>("accountError");
        QTest::addColumn<QString>("notice");

        QTest::newRow("alipay, blank name, 11 digits from 2")
            << 0 << "  " << "23800138000" << "" << "TRC20" << "请填写真实姓名" << "" << "请填写手机号或邮箱" << "";
        QTest::newRow("alipay, no point after the at") << 0 << "张三" << "a@b" << "" << "TRC20" << ""
                                                       << "" << "请填写手机号或邮箱" << "";
        QTest::newRow("card of 15 digits, no bank") << 2 << "李四" << "622202123456789" << " " << "TRC20" << ""
                                                    << "请填写开户银行" << "请填写 16-19 位银行卡号" << "";
        QTest::newRow("card of 20 digits") << 2 << "李四" << "62220212345678901234" << "工行" << "TRC20" << ""
                                           << "" << "请填写 16-19 位银行卡号" << "";
        // T and 33 more characters make the right length for TRC20, so it is the chosen network
        // that refuses it.
        QTest::newRow("a trc20 address on erc20") << 3 << "" << "T" + QString(33, u'A') << "" << "ERC20" << ""
                                                  << "" << "请填写有效的 ERC20 地址" << "";
        QTest::newRow("wechat without a picture")
            << 1 << "" << "" << "" << "TRC20" << "" << "" << "" << "请上传微信收款码";
    }
    void formRefusals()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, account);
        QFETCH(QString, bankName);
        QFETCH(QString, network);
        QFETCH(QString, nameError);
        QFETCH(QString, bankError);
        QFETCH(QString, accountError);
        QFETCH(QString, notice);
        QVERIFY(f->signIn());
        BindPayoutModel vm(&im(), PayoutMethodType(type), std::nullopt);
        QSignalSpy notices(&vm, &BindPayoutModel::notice);
        vm.setHolderName(name);
        vm.setAccountText(account);
        vm.setBankName(bankName);
        vm.setNetwork(network);
        vm.save();
        // Only the WeChat row expects a notice, so only that row polls for one; the others rely on
        // the short wait below.
        if (!notice.isEmpty())
            QTRY_COMPARE(notices.size(), 1);
        QTest::qWait(20);
        QCOMPARE(vm.nameError(), nameError);
        QCOMPARE(vm.bankError(), bankError);
        QCOMPARE(vm.accountError(), accountError);
        QCOMPARE(notices.isEmpty() ? QString() : notices.first().first().toString(), notice);
        QCOMPARE(f->requestsOf(u"POST"_s, kAccounts), 0);
        // The field keeps what was typed, blanks included: cleaning applies to what is sent, not
        // to the form.
        QCOMPARE(vm.holderName(), name);
    }

    // Editing one of two accounts leaves the switch free with the account's own flag; the change goes
    // to the account's address. Removing it leaves the other one, which is then the only one.
    void editAndRemove()
    {
        const QString first = alipay(u"甲"_s, true);
        const QString second = alipay(u"乙"_s, false);
        QVERIFY(f->signIn());
        // The method passed here is deliberately another one: when an account is edited, its own
        // type wins, as the next checks show.
        BindPayoutModel vm(&im(), PayoutMethodType::usdt, im().payoutAccountById(second));
        QVERIFY(vm.editing());
        QCOMPARE(vm.type(), int(PayoutMethodType::alipay));
        QCOMPARE(vm.title(), u"编辑支付宝"_s);
        QCOMPARE(vm.holderName(), u"乙"_s);
        QCOMPARE(vm.defaultOn(), false);
        QCOMPARE(vm.defaultEnabled(), true);
        QCOMPARE(vm.defaultNote(), u"提现时优先使用该账户"_s);
        QSignalSpy saved(&vm, &BindPayoutModel::saved);
        // The second account takes over as default, and the first must lose its flag with no
        // request of its own, so that one default remains.
        vm.setDefault(true);
        vm.setHolderName(u"乙二"_s);
        vm.save();
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved.first().first().toString(), u"收款账户已更新"_s);
        const QJsonObject body = f->server.last(u"PUT"_s, kAccounts + u"/"_s + second)->jsonObject();
        QCOMPARE(body.value(u"holder_name"_s).toString(), u"乙二"_s);
        QCOMPARE(body.value(u"is_default"_s).toBool(), true);
        QCOMPARE(im().payoutAccountById(second)->isDefault, true);
        QCOMPARE(im().payoutAccountById(first)->isDefault, false);

        QSignalSpy removed(&vm, &BindPayoutModel::removed);
        vm.remove();
        // Pressed twice, but only one DELETE may go out.
        vm.remove();
        QTRY_COMPARE(removed.size(), 1);
        QCOMPARE(f->requestsOf(u"DELETE"_s, kAccounts + u"/"_s + second), 1);
        QCOMPARE(im().payoutAccounts().size(), 1);

        // The one left, edited, is the only account: always the default.
        BindPayoutModel only(&im(), PayoutMethodType::alipay, im().payoutAccountById(first));
        QCOMPARE(only.defaultOn(), true);
        QCOMPARE(only.defaultEnabled(), false);
    }

    // A payee code already on the server is not drawn (only a picked file is) and is kept by a save;
    // removing it makes the save fail with the state object's text.
    void serverPictureIsKeptOrRemoved()
    {
        // Type 2 is WeChat in the backend's numbering, the only method here whose account is a
        // picture.
        const QString id = bank().addPayoutAccount(
            f->me, {.type = 2, .holderName = u"王五"_s, .qrImage = u"/uploads/payee.png"_s, .isDefault = true});
        QVERIFY(f->signIn());
        BindPayoutModel vm(&im(), PayoutMethodType::alipay, im().payoutAccountById(id));
        // A code is present although the preview is empty, so a page must not take an empty
        // preview for a missing code.
        QVERIFY(vm.hasQr());
        QCOMPARE(vm.qrPreview(), QString());
        QSignalSpy saved(&vm, &BindPayoutModel::saved);
        QSignalSpy notices(&vm, &BindPayoutModel::notice);
        vm.save();
        QTRY_COMPARE(saved.size(), 1);
        // Saving an unchanged code uploads nothing and sends the stored server path back.
        QCOMPARE(f->requestsOf(u"POST"_s, u"/api/v1/upload/image"_s), 0);
        QCOMPARE(f->server.last(u"PUT"_s, kAccounts + u"/"_s + id)->jsonObject().value(u"qr_image"_s).toString(),
            u"/uploads/payee.png"_s);

        vm.removeQr();
        QVERIFY(!vm.hasQr());
        vm.save();
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), u"请上传微信收款码"_s);
        // Still the one PUT from the first save: the second was stopped before any request.
        QCOMPARE(f->requestsOf(u"PUT"_s, kAccounts + u"/"_s + id), 1);
    }

    // A local path that came with an account is never drawn: only a file the user picked here is.
    void onlyPickedPicturesAreDrawn()
    {
        const QString path = picture();
        // The file exists on disk, which is not enough; the same call returns the path once it has
        // been remembered.
        QCOMPARE(PayoutAccountListModel::localPicture(path), QString());
        LocalFileRegistry::remember(path);
        QCOMPARE(PayoutAccountListModel::localPicture(path), path);
        // Neither a network share nor a server path was remembered, so both give an empty path.
        QCOMPARE(PayoutAccountListModel::localPicture(u"//server/share/payee.png"_s), QString());
        QCOMPARE(PayoutAccountListModel::localPicture(u"/uploads/payee.png"_s), QString());
    }
};

QTEST_MAIN(TstPayoutScreens)
#include "tst_payout_screens.moc"
