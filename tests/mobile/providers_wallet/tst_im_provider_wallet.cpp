/*
 * Drives the wallet operations of ImProvider against a fake server and checks three things: the
 * text the operation returns (nullopt for success), the state seen through the public getters, and
 * the requests the server recorded. A test signs in, usually seeds a known wallet straight into
 * the state, registers the answers and only then awaits the operation. The order matters, because
 * signing in loads the wallet itself and an answer has to be in place before it is asked for.
 * Applying a wallet object is also tested directly, without a request.
 */
#include "mobile/models/json_reader.h"
#include "mobile/providers_messages/message_fixture.h"
#include "support/provider_probe.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace fixture;

namespace {
const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kWallet = QStringLiteral("/api/v1/wallet");
const QString kAccounts = QStringLiteral("/api/v1/payout-accounts");

// The wire form of a transaction, for answers; tx() below builds the form held in the state.
QJsonObject txJson(const QString &id, double amount = 1.0)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("amount"), amount},
        {QStringLiteral("title"), QStringLiteral("流水 ") + id}};
}

// `count` transactions with ids prefix0, prefix1, ...
QJsonArray txs(int count, const QString &prefix = QStringLiteral("t"))
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(txJson(prefix + QString::number(i)));
    return out;
}

// Comparing ids in order shows which transactions are held, which a bare count can't.
QStringList txIds(const QList<WalletTransaction> &list)
{
    QStringList out;
    for (const WalletTransaction &t : list)
        out.append(t.id);
    return out;
}

// The id is enough, since the paging cursor and the check for already held transactions go by it.
WalletTransaction tx(const QString &id)
{
    WalletTransaction t;
    t.id = id;
    return t;
}
} // namespace

// The wallet side of the state object: the wallet object and what each of its keys changes, paging
// back through the history, recharge and withdrawal, and saving payout accounts.
class TstImProviderWallet : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> _s;
    // Looks the session up on each call, so it stays valid in the test that replaces the session
    // midway.
    ImProvider &im() { return *_s->im; }
    // Writable access to the state behind the getters, for seeding.
    WalletState &wallet() { return sessionOf(_s->im).wallet; }

    // A wallet as a previous fetch left it.
    void seedWallet()
    {
        // Every part gets a value that the tests can tell from a changed one: balance 5, frozen 1,
        // two transactions, one withdrawal, one account. Call it after sign-in, or the wallet load
        // of the sign-in could overwrite it.
        WalletState &w = wallet();
        w.walletBalance = 5;
        w.walletFrozen = 1;
        w.transactionList = {tx(QStringLiteral("old1")), tx(QStringLiteral("old2"))};
        WithdrawRequest r;
        r.amount = 2;
        w.withdrawalList = {r};
        PayoutAccount a;
        a.id = QStringLiteral("9");
        w.payoutAccountList = {a};
        // Has to be false for the paging tests: at the end of the history no request is sent.
        w.walletAtEnd = false;
    }

private slots:
    void init()
    {
        // Request counts in the tests start from zero after this sign-in; localRefusals, for one,
        // expects no request at all.
        _s = std::make_unique<Session>();
        _s->signIn({ConversationRow{chatId(1)}});
    }
    void cleanup() { _s.reset(); }

    // Each key of the wallet object replaces its own part and leaves the others; a list key that is
    // not a list leaves its list alone.
    void applyWallet_data()
    {
        // The columns after the answer hold the state expected afterwards. Each row starts from
        // the seeded 5, 1, 2, false, 1, 1, so a row departs from these numbers only where its key
        // acts.
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("frozen");
        QTest::addColumn<int>("transactions");
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<int>("withdrawals");
        QTest::addColumn<int>("accounts");

        QTest::newRow("no keys") << QJsonObject{} << 5.0 << 1.0 << 2 << false << 1 << 1;
        QTest::newRow("balance") << QJsonObject{{"balance", 12.5}} << 12.5 << 1.0 << 2 << false << 1 << 1;
        // Zero is a value, not a missing one: the balance goes from 5 to 0.
        QTest::newRow("balance 0") << QJsonObject{{"balance", 0}} << 0.0 << 1.0 << 2 << false << 1 << 1;
        QTest::newRow("frozen") << QJsonObject{{"frozen", 3}} << 5.0 << 3.0 << 2 << false << 1 << 1;
        QTest::newRow("null balance is absent") << QJsonObject{{"balance", QJsonValue()}} << 5.0 << 1.0 << 2
                                                << false << 1 << 1;
        // A page holds 50, so 49 means that nothing older is left. The count is 49 and not 51,
        // because the two seeded transactions are replaced, not added to.
        QTest::newRow("49 transactions end the history")
            << QJsonObject{{"transactions", txs(49)}} << 5.0 << 1.0 << 49 << true << 1 << 1;
        QTest::newRow("50 transactions may have more")
            << QJsonObject{{"transactions", txs(50)}} << 5.0 << 1.0 << 50 << false << 1 << 1;
        // The end flag stays false as well; a value that is no list must not be taken for a page
        // of length 0.
        QTest::newRow("transactions not a list")
            << QJsonObject{{"transactions", QJsonObject{}}} << 5.0 << 1.0 << 2 << false << 1 << 1;
        // Of four entries the number and the text are dropped, which leaves 2, as many as were
        // seeded. The end flag turning true is what shows that the list was applied.
        QTest::newRow("non-object entries skipped")
            << QJsonObject{{"transactions", QJsonArray{txJson("a"), 7, "x", txJson("b")}}} << 5.0 << 1.0 << 2
            << true << 1 << 1;
        // An empty list is still a list and clears its part, unlike a missing key.
        QTest::newRow("empty withdrawals") << QJsonObject{{"withdrawals", QJsonArray{}}} << 5.0 << 1.0 << 2
                                           << false << 0 << 1;
        QTest::newRow("empty accounts") << QJsonObject{{"accounts", QJsonArray{}}} << 5.0 << 1.0 << 2 << false
                                        << 1 << 0;
        QTest::newRow("accounts not a list") << QJsonObject{{"accounts", "none"}} << 5.0 << 1.0 << 2 << false
                                             << 1 << 1;
    }
    void applyWallet()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(double, balance);
        QFETCH(double, frozen);
        QFETCH(int, transactions);
        QFETCH(bool, atEnd);
        QFETCH(int, withdrawals);
        QFETCH(int, accounts);
        seedWallet();
        // Called directly, so the rows see only how the object is merged into the state, apart
        // from the handling of the request around it.
        im()._applyWallet(answer);
        QCOMPARE(im().walletBalance(), balance);
        QCOMPARE(im().walletFrozen(), frozen);
        QCOMPARE(im().walletTransactions().size(), transactions);
        QCOMPARE(im().walletAtEnd(), atEnd);
        QCOMPARE(im().withdrawRequests().size(), withdrawals);
        QCOMPARE(im().payoutAccounts().size(), accounts);
    }

    // Through the request, a wallet object of the wrong shape changes nothing at all.
    void refreshFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("not an object") << FakeReply::ok(QJsonArray{}) << QStringLiteral("刷新失败");
        QTest::newRow("no data") << FakeReply::ok() << QStringLiteral("刷新失败");
        // The frozen amount of 4 is well formed, yet 1 is expected afterwards: one bad value
        // discards the whole answer, not just its own key.
        QTest::newRow("balance of the wrong kind")
            << FakeReply::ok(QJsonObject{{"balance", "9"}, {"frozen", 4}}) << QStringLiteral("刷新失败");
        // The fault sits deep in the list, behind a valid balance of 9. The balance must stay 5,
        // so the answer has to be read completely before anything is stored.
        QTest::newRow("a transaction of the wrong kind")
            << FakeReply::ok(QJsonObject{{"balance", 9}, {"transactions", QJsonArray{QJsonObject{{"amount", "1"}}}}})
            << QStringLiteral("刷新失败");
        // A refusal carries the server's own text, which is shown in place of the general one.
        QTest::newRow("refusal") << FakeReply::fail(1, QStringLiteral("钱包维护中")) << QStringLiteral("钱包维护中");
    }
    void refreshFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, text);
        seedWallet();
        _s->server->on(kGet, kWallet, reply);
        QCOMPARE(*testing::awaitTask(im().pullRefreshWallet()).value, std::optional(text));
        QCOMPARE(im().walletBalance(), 5.0);
        QCOMPARE(im().walletFrozen(), 1.0);
        QCOMPARE(txIds(im().walletTransactions()), (QStringList{"old1", "old2"}));
    }

    void refreshAppliesTheWallet()
    {
        // The account's numeric id 4 is looked up as the text "4" below, and type code 3 becomes
        // bankCard. Three transactions are fewer than 50, so the history is at its end.
        _s->answer(kGet, kWallet,
            QJsonObject{{"balance", 88.8}, {"frozen", 0.5}, {"transactions", txs(3)},
                {"accounts", QJsonArray{QJsonObject{{"id", 4}, {"type", 3}, {"account", "6222020000001234"}}}}});
        QCOMPARE(*testing::awaitTask(im().pullRefreshWallet()).value, std::nullopt);
        QCOMPARE(im().walletBalance(), 88.8);
        QCOMPARE(im().walletFrozen(), 0.5);
        QCOMPARE(txIds(im().walletTransactions()), (QStringList{"t0", "t1", "t2"}));
        QVERIFY(im().walletAtEnd());
        QCOMPARE(im().payoutAccountById(QStringLiteral("4"))->type, PayoutMethodType::bankCard);
        QCOMPARE(im().payoutAccountById(QStringLiteral("5")), std::nullopt);
    }

    // Paging back: the cursor is the last transaction held; only unseen transactions are added, and
    // a short page or one that adds nothing ends the history.
    void olderPages_data()
    {
        QTest::addColumn<QJsonObject>("page");
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<int>("held");

        // Two seeded plus 50 new ones make 52; a full page leaves the end open.
        QTest::newRow("a full page") << QJsonObject{{"transactions", txs(50, "p")}} << 50 << false << 52;
        QTest::newRow("a short page") << QJsonObject{{"transactions", txs(3, "p")}} << 3 << true << 5;
        QJsonArray overlap = txs(50, "p");
        overlap[0] = txJson(QStringLiteral("old1"));
        // The end is judged by the 50 received, not by the 49 added: one is already held, which
        // gives 2 + 49 = 51, and older ones may still follow.
        QTest::newRow("a full page with a held one") << QJsonObject{{"transactions", overlap}} << 49 << false << 51;
        // Both ids are held, the second because the test renames the last seeded transaction to
        // it.
        QTest::newRow("only held ones")
            << QJsonObject{{"transactions", QJsonArray{txJson("old1"), txJson("a b+c")}}} << 0 << true << 2;
        QTest::newRow("no transactions key") << QJsonObject{{"balance", 100}} << 0 << true << 2;
    }
    void olderPages()
    {
        QFETCH(QJsonObject, page);
        QFETCH(int, added);
        QFETCH(bool, atEnd);
        QFETCH(int, held);
        seedWallet();
        // The last transaction supplies the cursor. Its id holds a space and a plus sign, which
        // must be encoded differently: the space becomes + and the plus becomes %2B, or the server
        // would read both as a space.
        wallet().transactionList.last().id = QStringLiteral("a b+c");
        // Overrides any balance in the row, so each page carries one that has to be ignored.
        page.insert(QStringLiteral("balance"), 999);
        _s->answer(kGet, kWallet, page);
        const PageResult result = *testing::awaitTask(im().loadOlderWallet()).value;
        // The result counts the transactions really added, not those received.
        QCOMPARE(result, (PageResult{added, std::nullopt}));
        QCOMPARE(im().walletAtEnd(), atEnd);
        QCOMPARE(im().walletTransactions().size(), held);
        // The older page says nothing about today's balance.
        QCOMPARE(im().walletBalance(), 5.0);
        const QList<FakeRequest> asked = _s->server->requests(kGet, kWallet);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().query, QStringLiteral("before=a+b%2Bc"));
    }

    void olderPageFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("text");
        // The fallback text differs from that of a refresh, so the two operations can be told
        // apart on screen.
        QTest::newRow("not an object") << FakeReply::ok(QJsonArray{}) << QStringLiteral("无法加载更早的流水");
        QTest::newRow("wrong kind") << FakeReply::ok(QJsonObject{{"transactions", QJsonArray{QJsonObject{{"title", 3}}}}})
                                    << QStringLiteral("无法加载更早的流水");
        QTest::newRow("refusal") << FakeReply::fail(1, QStringLiteral("请稍后再试")) << QStringLiteral("请稍后再试");
    }
    void olderPageFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, text);
        seedWallet();
        _s->server->on(kGet, kWallet, reply);
        QCOMPARE(*testing::awaitTask(im().loadOlderWallet()).value, (PageResult{0, text}));
        // A failure is not the end of the history; were the flag set here, later calls would
        // return without asking again.
        QVERIFY(!im().walletAtEnd());
        QCOMPARE(im().walletTransactions().size(), 2);
    }

    void olderPagesWithoutARequest()
    {
        // Two separate reasons to send nothing. First the history is already at its end. Then the
        // flag is cleared, so that only the empty list is left as a reason: without a last
        // transaction there is no cursor, and the call itself marks the end.
        seedWallet();
        wallet().walletAtEnd = true;
        QCOMPARE(*testing::awaitTask(im().loadOlderWallet()).value, PageResult{});
        wallet().walletAtEnd = false;
        wallet().transactionList.clear();
        QCOMPARE(*testing::awaitTask(im().loadOlderWallet()).value, PageResult{});
        QVERIFY(im().walletAtEnd());
        QCOMPARE(_s->server->count(kGet, kWallet), 0);
    }

    // Local refusals go without a request; a full-width digit is no digit of an account id.
    void localRefusals()
    {
        using Op = std::function<QCoro::Task<std::optional<QString>>(ImProvider &)>;
        // The amount 0.004 is above zero but less than half a fen, so it rounds to 0 and is
        // refused like 0. The id "12\n" guards the end of the check: a pattern closed with $ would
        // accept the trailing line break.
        const QList<std::pair<Op, QString>> cases{
            {[](ImProvider &p) { return p.rechargeWallet(0); }, "请输入有效金额"},
            {[](ImProvider &p) { return p.rechargeWallet(-5); }, "请输入有效金额"},
            {[](ImProvider &p) { return p.rechargeWallet(0.004); }, "请输入有效金额"},
            {[](ImProvider &p) { return p.withdrawWallet(QStringLiteral("abc"), 10); }, "请先选择收款账户"},
            {[](ImProvider &p) { return p.withdrawWallet(QString(), 10); }, "请先选择收款账户"},
            {[](ImProvider &p) { return p.withdrawWallet(QStringLiteral("１２"), 10); }, "请先选择收款账户"},
            {[](ImProvider &p) { return p.withdrawWallet(QStringLiteral("12\n"), 10); }, "请先选择收款账户"},
        };
        for (const auto &[op, text] : cases)
            QCOMPARE(*testing::awaitTask(op(im())).value, std::optional(text));
        QCOMPARE(_s->server->requests().size(), 0);
    }

    void rechargeAndWithdrawApplyTheirAnswer()
    {
        _s->answer(kPost, QStringLiteral("/api/v1/wallet/recharge"), QJsonObject{{"balance", 100.3}});
        // The amount is a sum of binary fractions and the body must carry 100.3. The JSON
        // comparison below is exact, while QCOMPARE on plain doubles allows a small tolerance.
        QCOMPARE(*testing::awaitTask(im().rechargeWallet(0.1 + 0.2 + 100)).value, std::nullopt);
        QCOMPARE(im().walletBalance(), 100.3);
        QCOMPARE(_s->server->requests().last().jsonObject(), (QJsonObject{{"amount", 100.3}}));

        _s->answer(kPost, QStringLiteral("/api/v1/wallet/withdraw"), QJsonObject{{"balance", 50.3}, {"frozen", 50}});
        QCOMPARE(*testing::awaitTask(im().withdrawWallet(QStringLiteral("42"), 50)).value, std::nullopt);
        // The account id is held as text but sent as a number, which is why an id that isn't made
        // of plain digits is refused beforehand.
        QCOMPARE(_s->server->requests().last().jsonObject(),
            (QJsonObject{{"amount", 50}, {"payout_account_id", 42}}));
        QCOMPARE(im().walletFrozen(), 50.0);

        // Takes the place of the answer registered above for the same route. The refused 5000 must
        // leave the frozen 50 as it was.
        _s->refuse(kPost, QStringLiteral("/api/v1/wallet/withdraw"), QStringLiteral("余额不足"));
        QCOMPARE(*testing::awaitTask(im().withdrawWallet(QStringLiteral("42"), 5000)).value,
            std::optional(QStringLiteral("余额不足")));
        QCOMPARE(im().walletFrozen(), 50.0);
    }

    // What a save sends: cleaned values, validated as sent; a failed check sends nothing.
    void savedBody_data()
    {
        // An empty error means that the save is expected to succeed; only then are the two sent
        // columns compared.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("sentAccount");
        QTest::addColumn<QString>("sentNetwork");

        // 34 characters starting with T, the shape of a TRC20 address.
        const QString trc = QStringLiteral("TXYZopQRstuvWXYZ123456789abcdefghi");
        QTest::newRow("card typed in groups") << 3 << " 张三 " << "6222 0200\u30000000 1234\t567" << "工商银行"
                                              << "" << "" << "6222020000001234567" << "";
        // Fifteen plain digits and one full-width digit make 16 characters, so the length is right
        // and only the kind of digit can cause the refusal.
        QTest::newRow("card with a full-width digit")
            << 3 << "张三" << "622202000000123４" << "工商银行" << "" << "请填写 16-19 位银行卡号" << "" << "";
        // The network is trimmed and put in upper case before it is checked and sent. This type
        // needs no holder name.
        QTest::newRow("network in lower case") << 4 << "" << trc << "" << " trc20 " << "" << trc << "TRC20";
        // The first line alone is a whole address, so the refusal comes only if the check covers
        // the entire text and not just its first line.
        QTest::newRow("address with a line break") << 4 << "" << trc + "\n" + "x" << "" << "TRC20"
                                                   << "请填写有效的 TRC20 地址" << "" << "";
        QTest::newRow("alipay phone") << 1 << "李四" << " 13800138000 " << "" << "" << "" << "13800138000" << "";
        // A name of blanks alone counts as empty, because the check runs on the trimmed value.
        QTest::newRow("alipay without name") << 1 << " " << "13800138000" << "" << "" << "请填写真实姓名" << "" << "";
    }
    void savedBody()
    {
        QFETCH(int, type);
        QFETCH(QString, holder);
        QFETCH(QString, account);
        QFETCH(QString, bank);
        QFETCH(QString, network);
        QFETCH(QString, error);
        QFETCH(QString, sentAccount);
        QFETCH(QString, sentNetwork);
        _s->answer(kPost, kAccounts, QJsonObject{});
        _s->answer(kGet, kWallet, QJsonObject{});
        PayoutAccount input;
        // The numeric code goes through the enum and must come back as the same number in the
        // request body.
        input.type = payoutMethodTypeFromCode(type);
        input.holderName = holder;
        input.account = account;
        input.bankName = bank;
        input.network = network;
        const std::optional<QString> result = *testing::awaitTask(im().savePayoutAccount(input)).value;
        if (!error.isEmpty()) {
            QCOMPARE(result, std::optional(error));
            // Counts requests to every route, so neither the save nor the wallet fetch that
            // follows a save may have gone out.
            QCOMPARE(_s->server->requests().size(), 0);
            return;
        }
        QCOMPARE(result, std::nullopt);
        const QList<FakeRequest> sent = _s->server->requests(kPost, kAccounts);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject().value("account").toString(), sentAccount);
        QCOMPARE(sent.first().jsonObject().value("network").toString(), sentNetwork);
        QCOMPARE(sent.first().jsonObject().value("type").toInt(), type);
        // The wallet is fetched again, so the list shows the saved account.
        QCOMPARE(_s->server->count(kGet, kWallet), 1);
    }

    // A payee code picked from disk is uploaded first; an upload that names no stored picture fails
    // the save and sends nothing.
    void payeeCodeUpload_data()
    {
        QTest::addColumn<QJsonObject>("uploaded");
        QTest::addColumn<QString>("error");
        // A stored picture is one with a non-empty text under url; the three rows below each miss
        // this in another way and end in the same error.
        QTest::newRow("stored") << QJsonObject{{"url", "/uploads/qr.png"}} << "";
        QTest::newRow("no url") << QJsonObject{{"name", "qr.png"}} << "图片上传失败";
        QTest::newRow("empty url") << QJsonObject{{"url", ""}} << "图片上传失败";
        QTest::newRow("url not a text") << QJsonObject{{"url", 5}} << "图片上传失败";
    }
    void payeeCodeUpload()
    {
        QFETCH(QJsonObject, uploaded);
        QFETCH(QString, error);
        // The directory is deleted with its contents when the test returns, so it has to outlive
        // the awaited save, which reads the file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qr.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG fake");
        // Closed before the save, so that the bytes are on disk when the upload reads them.
        file.close();
        // Signing is answered with an empty object, and the picture then goes to the upload route
        // registered next.
        _s->answer(kPost, QStringLiteral("/api/v1/upload/sign"), QJsonObject{});
        _s->answer(kPost, QStringLiteral("/api/v1/upload/image"), uploaded);
        _s->answer(kPut, kAccounts + QStringLiteral("/7"), QJsonObject{});
        _s->answer(kGet, kWallet, QJsonObject{});
        PayoutAccount input;
        // An id marks an existing account: the save is a PUT to that account's path instead of a
        // POST to the list.
        input.id = QStringLiteral("7");
        input.type = PayoutMethodType::wechatQr;
        input.holderName = QStringLiteral("王五");
        // This type is identified by its picture, so the account typed here is dropped and the
        // body below carries an empty one.
        input.account = QStringLiteral("ignored");
        input.qrImage = path;
        const std::optional<QString> result = *testing::awaitTask(im().savePayoutAccount(input)).value;
        // Holds in every row, so the failing ones fail on what the upload answered and not for
        // want of an upload.
        QCOMPARE(_s->server->count(kPost, QStringLiteral("/api/v1/upload/image")), 1);
        const QList<FakeRequest> saved = _s->server->requests(kPut, kAccounts + QStringLiteral("/7"));
        if (!error.isEmpty()) {
            QCOMPARE(result, std::optional(error));
            QCOMPARE(saved.size(), 0);
            // A failed save doesn't fetch the wallet again either.
            QCOMPARE(_s->server->count(kGet, kWallet), 0);
            return;
        }
        QCOMPARE(result, std::nullopt);
        QCOMPARE(saved.size(), 1);
        // The stored picture in the body, the keys in their order.
        QCOMPARE(saved.first().body,
            QByteArray(R"({"type":2,"holder_name":"王五","account":"","bank_name":"","network":"",)"
                       R"("qr_image":"/uploads/qr.png","is_default":false})"));
    }

    void payeeCodeAlreadyStoredIsNotUploaded()
    {
        _s->answer(kPost, kAccounts, QJsonObject{});
        _s->answer(kGet, kWallet, QJsonObject{});
        PayoutAccount input;
        input.type = PayoutMethodType::wechatQr;
        // A web address names a picture that is already stored, so it goes into the body
        // unchanged. The holder name is left empty, which this type allows.
        input.qrImage = QStringLiteral("https://cdn.example/qr.png");
        QCOMPARE(*testing::awaitTask(im().savePayoutAccount(input)).value, std::nullopt);
        QCOMPARE(_s->server->count(kPost, QStringLiteral("/api/v1/upload/sign")), 0);
        QCOMPARE(_s->server->count(kPost, QStringLiteral("/api/v1/upload/image")), 0);
        QCOMPARE(_s->server->requests(kPost, kAccounts).first().jsonObject().value("qr_image").toString(),
            QStringLiteral("https://cdn.example/qr.png"));

        // Without any picture the state object refuses on its own.
        input.qrImage.reset();
        QCOMPARE(*testing::awaitTask(im().savePayoutAccount(input)).value,
            std::optional(QStringLiteral("请上传微信收款码")));
    }

    void removeRefetchesTheWallet()
    {
        _s->answer(QStringLiteral("DELETE"), kAccounts + QStringLiteral("/3"), QJsonValue());
        // The seeded account has id 9 while 3 is removed, so the list can become empty only
        // through this fetched answer, not by a local removal.
        _s->answer(kGet, kWallet, QJsonObject{{"accounts", QJsonArray{}}});
        seedWallet();
        QCOMPARE(*testing::awaitTask(im().removePayoutAccount(QStringLiteral("3"))).value, std::nullopt);
        QVERIFY(im().payoutAccounts().isEmpty());
        // The same path now refuses, and the server's text comes back as the result.
        _s->refuse(QStringLiteral("DELETE"), kAccounts + QStringLiteral("/3"), QStringLiteral("账户使用中"));
        QCOMPARE(*testing::awaitTask(im().removePayoutAccount(QStringLiteral("3"))).value,
            std::optional(QStringLiteral("账户使用中")));
    }

    // Session entry loads the wallet; sign-out drops it with the rest of the person's state.
    void sessionEntryAndSignOut()
    {
        // The session from init() has already signed in. A new one is needed so that the wallet
        // answer is registered before the sign-in that asks for it.
        _s.reset();
        _s = std::make_unique<Session>();
        _s->answer(kGet, kWallet, QJsonObject{{"balance", 66}, {"transactions", txs(2)}});
        _s->signIn({});
        // Read straight after signIn(), with no further waiting, so the wallet load has to be
        // finished by then.
        QCOMPARE(im().walletBalance(), 66.0);
        QCOMPARE(im().walletTransactions().size(), 2);
        im().logout();
        QCOMPARE(im().walletBalance(), 0.0);
        QVERIFY(im().walletTransactions().isEmpty());
        // The two loaded transactions had set the flag, as 2 is less than 50; left standing, it
        // would stop the next person's paging before its first request.
        QVERIFY(!im().walletAtEnd());
    }
};

QTEST_GUILESS_MAIN(TstImProviderWallet)
#include "tst_im_provider_wallet.moc"
