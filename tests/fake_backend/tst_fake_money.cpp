/*
 * Qt Test cases that drive a fake HTTP backend in the same process and check how it moves money.
 * Most requests go through ApiClient as a signed-in user, while balances, seeds, reviews and
 * expiry are set or read directly on the backend's money object, so a test can compare what the
 * server answers with what it holds. A new server and backend are built before every test function
 * and data row, so no balance carries over. Yuan travel as JSON doubles, and sums that must be
 * exact are compared as whole fen.
 */
#include "demo_seed.h"
#include "mobile/core/api/api_client.h"
#include "mobile/models/clock.h"
#include "mobile/models/money.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_backend_wallet.h"
#include "support/fake_server.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>

using testing::awaitTask;

namespace {

// Shared by the accepted USDT account and the refused one, so that the network name is what the
// refusal turns on.
const QString kTrc = QStringLiteral("TXYZabcdefghijkmnopqrstuvwxyz12345");

// Keeps the order of the claims and turns yuan into whole fen, so lists can be compared without
// floating-point error.
QList<qint64> fenOf(const QJsonArray &claims)
{
    QList<qint64> out;
    for (const QJsonValue &c : claims)
        out.append(money::toFen(c.toObject().value("amount").toDouble()));
    return out;
}

} // namespace

// The wallet, payout accounts and red packets of the fake server, on the paths and keys the client
// uses: balances move only as the server's rules say, and every split adds up to its total in fen.
class TstFakeMoney : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // Built on a raw pointer to the server, hence declared after it: members are destroyed in
    // reverse order, so the backend goes first here too.
    std::unique_ptr<FakeBackend> backend;

    // The name does not hide the money namespace: in money::toFen the lookup before :: skips
    // functions. The reference points into the current backend, so it must not be kept past
    // cleanup.
    FakeMoney &money() { return backend->money(); }

    // Relies on init having set the base URL. The client must outlive its request; a temporary
    // such as clientOf(b)->post(...) passed straight to ok or refusal lasts until the end of the
    // full expression, which includes the wait.
    std::unique_ptr<ApiClient> clientOf(const QString &userId)
    {
        auto api = std::make_unique<ApiClient>();
        api->token = backend->signIn(userId);
        return api;
    }

    // Waits for the reply and returns its JSON. A failed request does not stop the test here: it
    // logs the error and yields a null value, which toObject turns into an empty object, so the
    // failure shows up in the caller's next comparison.
    QJsonValue ok(QCoro::Task<QJsonValue> task)
    {
        const auto out = awaitTask(std::move(task));
        if (!out.succeeded())
            qWarning("request failed: %s", qPrintable(out.errorText()));
        return out.value.value_or(QJsonValue());
    }

    // Waits for the reply and returns only its error text. It does not check that the request
    // failed; the exact text the caller compares with is what proves the refusal.
    QString refusal(QCoro::Task<QJsonValue> task) { return awaitTask(std::move(task)).errorText(); }

private slots:
    // The order matters: the base URL is read from a server that is already listening, and the
    // backend needs the server's pointer. A failed QVERIFY returns early and leaves the backend
    // null.
    void init()
    {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->isListening());
        ApiClient::useBaseUrl(server->baseUrl());
        backend = std::make_unique<FakeBackend>(server.get());
    }

    // The backend goes first, since it was given a pointer to the server.
    void cleanup()
    {
        backend.reset();
        server.reset();
    }

    // 120 entries at 50 a page come back as 50, 50 and 20. The test follows the before cursor to
    // the end and checks that no row is lost or repeated at a page edge.
    void historyPagesWithBefore()
    {
        const QString me = backend->addUser({.nickname = "陈晓明"});
        // One entry a minute from 30 days ago gives each row its own time, all in the past, so
        // newest first has a single right answer.
        const QDateTime start = Clock::now().addDays(-30);
        for (int i = 0; i < 120; ++i)
            money().addTransaction(me, 1.01, QStringLiteral("充值 %1").arg(i), {}, start.addSecs(i * 60));
        auto api = clientOf(me);
        const QJsonObject first = ok(api->get("/api/v1/wallet")).toObject();
        // 120 entries of 1.01 yuan are 12120 fen.
        QCOMPARE(first.value("balance").toDouble(), 121.2);
        QCOMPARE(first.value("frozen").toDouble(), 0.0);
        QJsonArray page = first.value("transactions").toArray();
        QCOMPARE(page.size(), 50);
        QCOMPARE(page.first().toObject().value("title").toString(), QString("充值 119")); // newest first

        QStringList seen;
        int pages = 0;
        // The first page is already loaded, so it is counted before the next is fetched. The loop
        // ends on an empty page, which means that asking for rows before the oldest one must
        // succeed with an empty list and not be refused.
        while (!page.isEmpty()) {
            ++pages;
            for (const QJsonValue &t : page)
                seen.append(t.toObject().value("title").toString());
            // Going through QVariant gives the id as text whether the JSON holds a number or a
            // string; QJsonValue::toString would return an empty string for a number.
            const QString last = page.last().toObject().value("id").toVariant().toString();
            page = ok(api->get("/api/v1/wallet?before=" + last)).toObject().value("transactions").toArray();
        }
        QCOMPARE(pages, 3);
        QCOMPARE(seen.size(), 120);
        QCOMPARE(seen.last(), QString("充值 0"));
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 120); // no row twice
        // A cursor that names no entry of this wallet is refused, unlike the oldest entry, which
        // gives an empty page.
        QCOMPARE(refusal(api->get("/api/v1/wallet?before=999999")), QString("流水不存在"));
    }

    void rechargeRefusals_data()
    {
        QTest::addColumn<QJsonValue>("amount");
        QTest::addColumn<QString>("error");
        QTest::newRow("zero") << QJsonValue(0) << "请输入有效金额";
        QTest::newRow("negative") << QJsonValue(-5) << "请输入有效金额";
        // 0.004 yuan rounds to 0 fen. It also has three decimals, so this row fixes the order of
        // the checks: the amount is found to be empty before its decimals are counted.
        QTest::newRow("below half a fen") << QJsonValue(0.004) << "请输入有效金额";
        QTest::newRow("three decimals") << QJsonValue(1.005) << "金额最多两位小数";
        // Numbers sent as text are refused, not parsed.
        QTest::newRow("text") << QJsonValue("10") << "请输入有效金额";
        // 1e17 yuan would be 1e19 fen, more than a qint64 can hold (about 9.2e18), so the limit
        // has to apply before the conversion.
        QTest::newRow("beyond any real amount") << QJsonValue(1e17) << "金额超出上限";
    }
    void rechargeRefusals()
    {
        QFETCH(QJsonValue, amount);
        QFETCH(QString, error);
        const QString me = backend->addUser({.nickname = "陈晓明"});
        auto api = clientOf(me);
        QCOMPARE(refusal(api->post("/api/v1/wallet/recharge", {{"amount", amount}})), error);
        QCOMPARE(money().balance(me), 0.0);
    }

    // Follows one wallet through recharge, two withdrawals and their reviews. A withdrawal moves
    // money from balance to frozen, so the two together stay at 100.10 until a review settles it.
    void rechargeAndWithdraw()
    {
        const QString me = backend->addUser({.nickname = "陈晓明"});
        auto api = clientOf(me);
        QJsonObject w = ok(api->post("/api/v1/wallet/recharge", {{"amount", 100.1}})).toObject();
        QCOMPARE(w.value("balance").toDouble(), 100.1);
        QCOMPARE(w.value("transactions").toArray().first().toObject().value("amount").toDouble(), 100.1);

        const QJsonObject account
            = ok(api->post("/api/v1/payout-accounts",
                     {{"type", 1}, {"holder_name", "陈晓明"}, {"account", "13812345678"}, {"bank_name", ""},
                         {"network", ""}, {"qr_image", ""}, {"is_default", false}}))
                  .toObject();
        const qint64 accountId = account.value("id").toInteger();
        // The id is a QJsonValue so that the same helper can send it as a number or, for the
        // refusal below, as text.
        const auto withdraw = [&](double yuan, QJsonValue id) {
            return api->post("/api/v1/wallet/withdraw", {{"amount", yuan}, {"payout_account_id", id}});
        };
        QCOMPARE(refusal(withdraw(0.99, accountId)), QString("最低提现 1 元"));
        // One fen more than the balance of 100.10.
        QCOMPARE(refusal(withdraw(100.11, accountId)), QString("余额不足"));
        QCOMPARE(refusal(withdraw(10, accountId + 1000)), QString("收款账户不存在"));
        // The account exists, but its id is sent as a string, which counts as no account chosen.
        QCOMPARE(refusal(withdraw(10, QString::number(accountId))), QString("请选择收款账户"));

        w = ok(withdraw(30, accountId)).toObject();
        // 10010 - 3000 = 7010 fen, and the 3000 show up as frozen.
        QCOMPARE(w.value("balance").toDouble(), 70.1);
        QCOMPARE(w.value("frozen").toDouble(), 30.0);
        const QJsonObject request = w.value("withdrawals").toArray().first().toObject();
        QCOMPARE(request.value("status").toInt(), 1);
        // The snapshot keeps the first three and last four digits of the account and masks the
        // four between.
        QCOMPARE(request.value("payout_snapshot").toString(), QString("支付宝（138****5678）"));
        // The whole balance, to the fen, passes.
        w = ok(withdraw(70.1, accountId)).toObject();
        QCOMPARE(w.value("balance").toDouble(), 0.0);
        QCOMPARE(w.value("frozen").toDouble(), 100.1);

        // A rejection gives the money back; an approval only unfreezes it.
        const QList<FakeWithdrawal> &held = money().wallet(me)->withdrawals;
        // The wallet holds requests oldest first, so at(0) is the 30 yuan and at(1) the 70.10.
        // Status 3 rejects, and its text comes back as reject_reason; status 2 approves, and with
        // payout status 4 its text comes back as payout_error.
        money().reviewWithdrawal(me, held.at(0).id, 3, 0, QStringLiteral("信息不符"));
        money().reviewWithdrawal(me, held.at(1).id, 2, 4, QStringLiteral("账户冻结"));
        w = ok(api->get("/api/v1/wallet")).toObject();
        // Only the rejected 30 returns. The approved 70.10 does not, even though its payout
        // reports an error, and neither amount is frozen any more.
        QCOMPARE(w.value("balance").toDouble(), 30.0);
        QCOMPARE(w.value("frozen").toDouble(), 0.0);
        const QJsonArray list = w.value("withdrawals").toArray();
        // The reply lists the newest request first, the reverse of the stored order, so index 0 is
        // the approved 70.10.
        QCOMPARE(list.at(0).toObject().value("payout_status").toInt(), 4);
        QCOMPARE(list.at(0).toObject().value("payout_error").toString(), QString("账户冻结"));
        QCOMPARE(list.at(1).toObject().value("status").toInt(), 3);
        QCOMPARE(list.at(1).toObject().value("reject_reason").toString(), QString("信息不符"));
    }

    void payoutAccountRefusals_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("alipay without name")
            << QJsonObject{{"type", 1}, {"account", "13812345678"}} << "请填写真实姓名";
        QTest::newRow("alipay account") << QJsonObject{{"type", 1}, {"holder_name", "张三"},
            {"account", "12345"}} << "请填写手机号或邮箱形式的支付宝账号";
        QTest::newRow("wechat without picture")
            << QJsonObject{{"type", 2}, {"qr_image", ""}} << "请上传微信收款码";
        // The number has 15 digits, one short of the shortest length accepted.
        QTest::newRow("card of 15 digits") << QJsonObject{{"type", 3}, {"holder_name", "张三"},
            {"bank_name", "招商银行"}, {"account", "622202123456789"}}
                                           << "请填写 16-19 位银行卡号";
        QTest::newRow("usdt network")
            << QJsonObject{{"type", 4}, {"network", "BEP20"}, {"account", kTrc}} << "请选择 USDT 网络";
        QTest::newRow("unknown kind") << QJsonObject{{"type", 9}} << "收款方式无效";
    }
    void payoutAccountRefusals()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        const QString me = backend->addUser({.nickname = "陈晓明"});
        auto api = clientOf(me);
        QCOMPARE(refusal(api->post("/api/v1/payout-accounts", body)), error);
        // A user for whom nothing was stored may have no wallet at all, so a null wallet passes as
        // well as an empty account list.
        QVERIFY(money().wallet(me) == nullptr || money().wallet(me)->accounts.isEmpty());
    }

    // Adds one account of each kind, then checks how the fields are tidied, how the default mark
    // moves, and that another user can neither delete nor withdraw to them.
    void payoutAccountsOfFourKinds()
    {
        const QString me = backend->addUser({.nickname = "陈晓明"});
        const QString other = backend->addUser({.nickname = "林雨桐"});
        auto api = clientOf(me);
        const QString qr = backend->storeUpload("qr.png", QByteArray("png"), true);
        // Returns the new id as text, ready to be put into a path.
        const auto add = [&](QJsonObject body) {
            return ok(api->post("/api/v1/payout-accounts", body))
                .toObject()
                .value("id")
                .toVariant()
                .toString();
        };
        const QString alipay = add({{"type", 1}, {"holder_name", "陈晓明"}, {"account", "cxm@mail.com"}});
        const QString wechat
            = add({{"type", 2}, {"holder_name", ""}, {"account", "ignored"}, {"qr_image", qr}});
        const QString card = add({{"type", 3}, {"holder_name", " 陈晓明 "}, {"bank_name", "招商银行"},
            {"account", "6222 0212\u30003456 7890"}, {"is_default", true}});
        const QString usdt = add({{"type", 4}, {"network", "trc20"}, {"account", kTrc}});

        QJsonArray accounts = ok(api->get("/api/v1/wallet")).toObject().value("accounts").toArray();
        QCOMPARE(accounts.size(), 4);
        // Captures the array by reference, so after accounts is reassigned below the same helper
        // reads the new list.
        const auto field
            = [&accounts](int i, const char *key) { return accounts.at(i).toObject().value(key); };
        QCOMPARE(field(0, "is_default").toBool(), false); // the first was default until the card asked
        // A WeChat account is known by its picture, and the account text sent with it is not kept.
        QCOMPARE(field(1, "account").toString(), QString());
        QCOMPARE(field(1, "qr_image").toString(), qr);
        QCOMPARE(field(2, "account").toString(), QString("6222021234567890"));
        QCOMPARE(field(2, "holder_name").toString(), QString("陈晓明"));
        QCOMPARE(field(2, "is_default").toBool(), true);
        QCOMPARE(field(3, "network").toString(), QString("TRC20"));

        // Makes the Alipay account the default again, taking the mark from the card, so that the
        // deletion below removes the default one.
        ok(api->put("/api/v1/payout-accounts/" + alipay,
            {{"type", 1}, {"holder_name", "陈晓明"}, {"account", "13812345678"}, {"is_default", true}}));
        ok(api->del("/api/v1/payout-accounts/" + alipay));
        accounts = ok(api->get("/api/v1/wallet")).toObject().value("accounts").toArray();
        QCOMPARE(accounts.size(), 3);
        // The removed one was the default: the first left takes over.
        QCOMPARE(field(0, "id").toVariant().toString(), wechat);
        QCOMPARE(field(0, "is_default").toBool(), true);
        QCOMPARE(field(1, "is_default").toBool(), false);

        auto stranger = clientOf(other);
        // Someone else's account gives the same answer as one that does not exist.
        QCOMPARE(refusal(stranger->del("/api/v1/payout-accounts/" + card)), QString("收款账户不存在"));
        // This user has no money either, so the answer also shows that the account is looked up
        // before the balance is compared.
        QCOMPARE(refusal(stranger->post(
                     "/api/v1/wallet/withdraw", {{"amount", 1}, {"payout_account_id", usdt.toLongLong()}})),
            QString("收款账户不存在"));
    }

    // A sends a packet in a group, B and C claim it: the parts add up to the total in fen and every
    // balance follows.
    void groupPacketSplitsExactly()
    {
        const QString a = backend->addUser({.nickname = "陈晓明"});
        const QString b = backend->addUser({.nickname = "林雨桐"});
        const QString c = backend->addUser({.nickname = "王浩然"});
        const QString group = backend->createGroup(a, "周末爬山小分队", {b, c});
        // One fen more than the packet costs, so the sender ends with 0.01 and an error of a
        // single fen would show.
        money().setBalance(a, 10.01);
        auto pa = clientOf(a);
        auto pb = clientOf(b);
        auto pc = clientOf(c);
        const QString path = "/api/v1/conversations/" + group + "/red-packets";
        const QJsonObject sent
            = ok(pa->post(path,
                     {{"amount", 10.0}, {"count", 2}, {"greeting", "周末快乐"}, {"client_token", "t1"}}))
                  .toObject();
        QCOMPARE(sent.value("type").toInt(), 6);
        QCOMPARE(sent.value("content").toString(), QString("周末快乐"));
        const QString packet = sent.value("red_packet").toObject().value("packet_id").toString();
        QVERIFY(!packet.isEmpty());
        QCOMPARE(money().balance(a), 0.01);
        // The others hear of it as a message.
        const QList<QJsonObject> frames = backend->framesSentTo(b);
        QCOMPARE(frames.last().value("message").toObject().value("id"), sent.value("id"));

        const QString claim = "/api/v1/red-packets/" + packet + "/claim";
        const QJsonObject byB = ok(pb->post(claim)).toObject();
        // B claims before C; the claims list below is expected in that order.
        const QJsonObject byC = ok(pc->post(claim)).toObject();
        const qint64 fenB = money::toFen(byB.value("amount").toDouble());
        const qint64 fenC = money::toFen(byC.value("amount").toDouble());
        // The split may vary, so only its rules are checked: at least one fen for each claimer and
        // 1000 fen together.
        QVERIFY(fenB >= 1 && fenC >= 1);
        QCOMPARE(fenB + fenC, 1000);
        QCOMPARE(money::toFen(money().balance(b)), fenB);
        QCOMPARE(money::toFen(money().balance(c)), fenC);
        // The last claim turns the packet to status 2, all claimed.
        QCOMPARE(byC.value("status").toInt(), 2);
        QCOMPARE(byC.value("remaining_count").toInt(), 0);

        const QJsonObject detail = ok(pa->get("/api/v1/red-packets/" + packet)).toObject();
        QCOMPARE(detail.value("total_amount").toDouble(), 10.0);
        QCOMPARE(detail.value("total_count").toInt(), 2);
        const QJsonArray claims = detail.value("claims").toArray();
        QCOMPARE(claims.at(0).toObject().value("user_id").toString(), b);
        QCOMPARE(claims.at(0).toObject().value("nickname").toString(), QString("林雨桐"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(fenOf(claims), (QList<qint64>{fenB, fenC}));

        // The sender of a group packet may claim like anyone; there is nothing left, and no one claims twice.
        QCOMPARE(refusal(pa->post(claim)), QString("红包已被领完"));
        // The packet is empty by now as well, so this shows that a repeated claim is recognised
        // before the packet is found to be used up.
        QCOMPARE(refusal(pb->post(claim)), QString("你已经领过这个红包了"));
        const QString outsider = backend->addUser({.nickname = "路人"});
        QCOMPARE(refusal(clientOf(outsider)->get("/api/v1/red-packets/" + packet)), QString("会话不存在"));
    }

    void splitsAlwaysAddUp_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("count");
        // With 3 fen for 3 parts, the only valid split is 1 + 1 + 1.
        QTest::newRow("one fen each") << 0.03 << 3;
        // 100 fen do not divide by 3, so the remainder must land somewhere.
        QTest::newRow("uneven") << 1.0 << 3;
        QTest::newRow("many") << 88.88 << 20;
        QTest::newRow("one") << 5.2 << 1;
    }
    // Calls the money object directly, without HTTP, and has every member claim. The group has as
    // many members besides the sender as the packet has parts, so each packet is emptied.
    void splitsAlwaysAddUp()
    {
        QFETCH(double, total);
        QFETCH(int, count);
        const QString a = backend->addUser({.nickname = "A"});
        QStringList members;
        for (int i = 0; i < count; ++i)
            members.append(backend->addUser({.nickname = QStringLiteral("M%1").arg(i)}));
        const QString group = backend->createGroup(a, "群", members);
        money().setBalance(a, total);
        // Tries each row with 20 fixed seeds, so that a failure can be repeated.
        for (quint32 seed = 1; seed <= 20; ++seed) {
            money().setSplitSeed(seed);
            // Each packet costs the whole balance, so it is refilled before every send.
            money().setBalance(a, total);
            const QString packet = money().sendRedPacketAs(a, group, total, count, {});
            QVERIFY(!packet.isEmpty());
            qint64 sum = 0;
            for (const QString &m : members) {
                const std::optional<double> got = money().claimRedPacketAs(m, packet);
                QVERIFY(got && money::toFen(*got) >= 1);
                sum += money::toFen(*got);
            }
            QCOMPARE(sum, money::toFen(total));
            QCOMPARE(money().redPacket(packet)->status, 2);
        }
    }

    void sendRefusals_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        const auto body = [](QJsonValue amount, int count, QString greeting = {}) {
            return QJsonObject{
                {"amount", amount}, {"count", count}, {"greeting", greeting}, {"client_token", "t"}};
        };
        // One fen above the 20 yuan that the test gives the sender.
        QTest::newRow("above the balance") << true << body(20.01, 1) << "余额不足，请先充值";
        QTest::newRow("zero") << true << body(0, 1) << "请输入有效金额";
        QTest::newRow("amount as text") << true << body("5", 1) << "请输入有效金额";
        QTest::newRow("count 0") << true << body(5, 0) << "红包个数至少 1 个";
        // The group has three people, the sender included, so four parts are one too many.
        QTest::newRow("more parts than members") << true << body(5, 4) << "红包个数不能超过群人数";
        // 2 fen cannot give 3 parts a fen each.
        QTest::newRow("less than a fen a part") << true << body(0.02, 3) << "单个红包不能少于 0.01 元";
        QTest::newRow("greeting of 21") << true << body(5, 1, QString(21, u'福')) << "祝福语不能超过 20 个字";
        QTest::newRow("private, two parts") << false << body(5, 2) << "单聊红包只能发 1 个";
    }
    // A refused send must leave no trace: the balance stays at 20 and no message appears in the
    // conversation.
    void sendRefusals()
    {
        QFETCH(bool, group);
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        const QString a = backend->addUser({.nickname = "A"});
        const QString b = backend->addUser({.nickname = "B"});
        const QString c = backend->addUser({.nickname = "C"});
        const QString chat = group ? backend->createGroup(a, "群", {b, c}) : backend->createPrivateChat(a, b);
        money().setBalance(a, 20);
        auto api = clientOf(a);
        QCOMPARE(refusal(api->post("/api/v1/conversations/" + chat + "/red-packets", body)), error);
        QCOMPARE(money().balance(a), 20.0);
        QVERIFY(backend->conversation(chat)->messages.isEmpty());
    }

    // The client_token identifies a send. Repeating it returns the first message and charges
    // nothing, so 20 becomes 15 once; a new token with the same content is a new packet and leaves
    // 10.
    void retriedSendPaysOnce()
    {
        const QString a = backend->addUser({.nickname = "A"});
        const QString b = backend->addUser({.nickname = "B"});
        const QString chat = backend->createPrivateChat(a, b);
        money().setBalance(a, 20);
        auto api = clientOf(a);
        const QString path = "/api/v1/conversations/" + chat + "/red-packets";
        const QJsonObject body{
            {"amount", 5}, {"count", 1}, {"greeting", ""}, {"client_token", "1700000000000000"}};
        const QJsonObject first = ok(api->post(path, body)).toObject();
        const QJsonObject again = ok(api->post(path, body)).toObject();
        QCOMPARE(again.value("id"), first.value("id"));
        // An empty greeting is replaced by the default one.
        QCOMPARE(first.value("content").toString(), QString("恭喜发财，大吉大利"));
        QCOMPARE(money().balance(a), 15.0);
        QCOMPARE(backend->conversation(chat)->messages.size(), 1);
        QJsonObject renewed = body;
        renewed.insert("client_token", "1700000000000001");
        ok(api->post(path, renewed));
        QCOMPARE(money().balance(a), 10.0);

        // In a private conversation only the peer can claim.
        const QString packet = first.value("red_packet").toObject().value("packet_id").toString();
        QCOMPARE(
            refusal(api->post("/api/v1/red-packets/" + packet + "/claim")), QString("不能领取自己发的红包"));
        QCOMPARE(ok(clientOf(b)->post("/api/v1/red-packets/" + packet + "/claim"))
                     .toObject()
                     .value("amount")
                     .toDouble(),
            5.0);
    }

    void expiredPacketsRefundTheRest()
    {
        const QDateTime sentAt = Clock::now();
        // Fixes the time before anything is sent, so that the jump below is measured from the
        // moment of sending.
        ScopedClock clock(sentAt);
        const QString a = backend->addUser({.nickname = "A"});
        const QString b = backend->addUser({.nickname = "B"});
        const QString c = backend->addUser({.nickname = "C"});
        const QString d = backend->addUser({.nickname = "D"});
        const QString group = backend->createGroup(a, "群", {b, c, d});
        money().setBalance(a, 30);
        // The packets of 10 and 20 use up the 30 yuan, so whatever the sender holds later is a
        // refund.
        const QString lapsing = money().sendRedPacketAs(a, group, 10, 3, {});
        const QString ended = money().sendRedPacketAs(a, group, 20, 2, {});
        const std::optional<double> got = money().claimRedPacketAs(b, lapsing);
        QVERIFY(got);
        money().expireRedPacket(ended);
        QCOMPARE(money().balance(a), 20.0); // the untouched packet came back at once

        // Exactly 24 hours after sending, which already counts as lapsed.
        Clock::setNow(sentAt.addSecs(24 * 3600));
        auto pc = clientOf(c);
        const QJsonObject detail = ok(pc->get("/api/v1/red-packets/" + lapsing)).toObject();
        QCOMPARE(detail.value("status").toInt(), 4);
        // Nothing is left to claim once the rest is refunded, although two of the three parts were
        // never taken.
        QCOMPARE(detail.value("remaining_count").toInt(), 0);
        // 2000 fen from the ended packet plus what B left of the other: had B drawn 3.21, A would
        // hold 2000 + 1000 - 321 = 2679 fen.
        QCOMPARE(money::toFen(money().balance(a)), 2000 + 1000 - money::toFen(*got));
        // A lapsed packet that was refunded and one ended through expireRedPacket are refused with
        // different texts.
        QCOMPARE(refusal(pc->post("/api/v1/red-packets/" + lapsing + "/claim")), QString("红包已退回"));
        QCOMPARE(refusal(pc->post("/api/v1/red-packets/" + ended + "/claim")), QString("红包已过期"));
        QCOMPARE(refusal(pc->post("/api/v1/red-packets/nope/claim")), QString("红包不存在"));
    }

    // The demo data shows every state: a history longer than one page, withdrawals, and a group with
    // packets open, claimed by the demo user, all claimed and lapsed. Every balance is what its
    // history adds up to, and none is below 0.
    void demoSeed()
    {
        const QList<DemoLogin> logins = seedDemo(*backend);
        // The first login must be the demo user, and the lookup is dereferenced unchecked, so the
        // seed has to return at least one login whose account exists.
        const QString me = *backend->userIdByUsername(logins.first().account);
        const QJsonObject w = money().walletJson(me);
        QVERIFY(w.value("balance").toDouble() > 0);
        // A full page, and the request before its last row proves that there is more behind it.
        QCOMPARE(w.value("transactions").toArray().size(), 50);
        const QString last
            = w.value("transactions").toArray().last().toObject().value("id").toVariant().toString();
        QVERIFY(!money().walletJson(me, last).value("transactions").toArray().isEmpty());
        QCOMPARE(w.value("withdrawals").toArray().size(), 3);
        QCOMPARE(w.value("accounts").toArray().size(), 2);

        QStringList groups;
        for (const QString &c : backend->conversationsOf(me)) {
            if (!money().redPacketsIn(c).isEmpty())
                groups.append(c);
        }
        QCOMPARE(groups.size(), 1);
        QList<int> statuses;
        bool claimedByMe = false;
        for (const QString &id : money().redPacketsIn(groups.first())) {
            const FakeRedPacket *p = money().redPacket(id);
            // Must come before the status is read; otherwise a packet past its time could still be
            // recorded as open.
            money().walletJson(me); // lets lapsed packets settle
            statuses.append(p->status);
            for (const FakeRedPacketClaim &c : p->claims)
                claimedByMe = claimedByMe || c.userId == me;
        }
        // In the order redPacketsIn returns them: two all claimed, one lapsed and refunded, one
        // still open.
        QCOMPARE(statuses, (QList<int>{2, 2, 4, 1}));
        QVERIFY(claimedByMe);

        // Covers all users, not just the demo user. The entries are signed whole fen, so the sum
        // must match the balance exactly; users without a wallet are skipped.
        for (const QString &id : backend->userIds()) {
            const FakeWallet *wallet = money().wallet(id);
            if (!wallet)
                continue;
            qint64 sum = 0;
            for (const FakeTransaction &t : wallet->transactions)
                sum += t.fen;
            QCOMPARE(wallet->balanceFen, sum);
            QVERIFY(wallet->balanceFen >= 0);
        }
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop without needing a
// display. The moc include after it is required because a class with Q_OBJECT is defined in a
// source file.
QTEST_GUILESS_MAIN(TstFakeMoney)
#include "tst_fake_money.moc"
