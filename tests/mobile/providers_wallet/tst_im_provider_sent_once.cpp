/*
 * Puts nine operations through three kinds of broken connection, each on a fresh and on a reused
 * connection, 54 rows in all. The row's name becomes an Operation, whose method and path both arm
 * the cut on the fake server and later count what arrived there, so the two always speak of the
 * same route. Every result is flattened to one optional text, which lets a single comparison serve
 * all operations. State is seeded after sign-in and compared at the end to show that a failed
 * operation leaves it alone.
 */
#include "mobile/providers_messages/message_fixture.h"
#include "support/provider_probe.h"

#include <QtTest>
#include <functional>

using namespace fixture;

Q_DECLARE_METATYPE(FakeCut)

namespace {

// The claim is given only a chat and a message id, so the p1 in its path has to come from the
// packet seeded under that message; both use this constant.
const QString kPacket = QStringLiteral("p1");
const QString kPost = QStringLiteral("POST");

// One operation of the state object with the request it sends and how it reports a failure.
struct Operation {
    QString method;
    QString path;
    // Yields nullopt on success and the error text on failure.
    std::function<std::optional<QString>(ImProvider &)> run;
};

// A task that ended without a value turns into a text in angle brackets, so it can't pass for the
// expected error and its reason shows in the comparison's output.
std::optional<QString> outcome(const testing::Outcome<std::optional<QString>> &out)
{
    return out.succeeded() ? *out.value : std::optional(QStringLiteral("<escaped: %1>").arg(out.errorText()));
}

Operation operation(const QString &name)
{
    const QString chat = chatId(1);
    if (name == QLatin1String("recharge"))
        return {kPost, "/api/v1/wallet/recharge",
            [](ImProvider &im) { return outcome(testing::awaitTask(im.rechargeWallet(50))); }};
    if (name == QLatin1String("withdraw"))
        return {kPost, "/api/v1/wallet/withdraw",
            [](ImProvider &im) { return outcome(testing::awaitTask(im.withdrawWallet("9", 10))); }};
    // The chat id is captured by value because the lambda runs after this function has returned.
    if (name == QLatin1String("red packet"))
        return {kPost, "/api/v1/conversations/" + chat + "/red-packets", [chat](ImProvider &im) {
                    return outcome(testing::awaitTask(im.sendRedPacket(chat, 8.8, "1700000000000000", 1, "大吉")));
                }};
    if (name == QLatin1String("claim"))
        return {kPost, "/api/v1/red-packets/" + kPacket + "/claim", [chat](ImProvider &im) {
                    const auto out = testing::awaitTask(im.claimRedPacket(chat, msgId(1)));
                    if (!out.succeeded())
                        return std::optional(QStringLiteral("<escaped: %1>").arg(out.errorText()));
                    // A claim returns an amount or an error, not an optional text, so it is mapped
                    // here; an amount becomes a marker that fails the comparison.
                    return out.value->amount ? std::optional(QStringLiteral("<claimed>")) : out.value->error;
                }};
    // Without an id the save is a POST. Name and account are filled in because the save checks
    // them before it sends anything.
    if (name == QLatin1String("add payout account"))
        return {kPost, "/api/v1/payout-accounts", [](ImProvider &im) {
                    PayoutAccount a;
                    a.type = PayoutMethodType::alipay;
                    a.holderName = QStringLiteral("张三");
                    a.account = QStringLiteral("13800138000");
                    return outcome(testing::awaitTask(im.savePayoutAccount(a)));
                }};
    if (name == QLatin1String("remove payout account"))
        return {QStringLiteral("DELETE"), "/api/v1/payout-accounts/9",
            [](ImProvider &im) { return outcome(testing::awaitTask(im.removePayoutAccount("9"))); }};
    if (name == QLatin1String("message"))
        return {kPost, "/api/v1/conversations/" + chat + "/messages",
            [chat](ImProvider &im) { return outcome(testing::awaitTask(im.sendMessage(chat, "你好"))); }};
    if (name == QLatin1String("like"))
        return {kPost, "/api/v1/moments/m1/like",
            [](ImProvider &im) { return outcome(testing::awaitTask(im.toggleMomentLike("m1"))); }};
    // The wallet fetch has no test of its name: any name not matched above ends here, so a new
    // operation needs a branch as well as its entry in the row list.
    return {QStringLiteral("GET"), "/api/v1/wallet",
        [](ImProvider &im) { return outcome(testing::awaitTask(im.pullRefreshWallet())); }};
}

} // namespace

// Every operation that moves money, a message, a like and a fetch, against a server that takes the
// request and then lets the connection end without an answer: the server sees the request once, and
// the operation reports the failure with its text. The access manager's own habit is to send such a
// request again, which credited a recharge twice and undid a like.
class TstImProviderSentOnce : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> _s;

private slots:
    // Runs after each row, also when a failed comparison left the test early, so no connection or
    // state reaches the next row.
    void cleanup() { _s.reset(); }

    void brokenConnectionSendsOnce_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeCut>("cut");
        QTest::addColumn<bool>("reused");
        const QList<QPair<const char *, FakeCut>> cuts{{"closed before any byte", FakeCut::beforeAnyByte},
            {"closed after the status line", FakeCut::afterStatusLine}, {"reset", FakeCut::reset}};
        for (const char *op : {"recharge", "withdraw", "red packet", "claim", "add payout account",
                 "remove payout account", "message", "like", "wallet fetch"}) {
            for (const auto &[cutName, cut] : cuts) {
                for (const bool reused : {false, true})
                    QTest::addRow("%s, %s, %s connection", op, cutName, reused ? "reused" : "fresh")
                        << QString(op) << cut << reused;
            }
        }
    }

    void brokenConnectionSendsOnce()
    {
        QFETCH(QString, operation);
        QFETCH(FakeCut, cut);
        QFETCH(bool, reused);
        _s = std::make_unique<Session>();
        // Without keep-alive every answer closes its connection, so each request opens a fresh one.
        _s->server->keepAlive = reused;
        _s->signIn({ConversationRow{chatId(1)}});
        Message packet;
        packet.id = msgId(1);
        packet.conversationId = chatId(1);
        packet.type = MessageType::redPacket;
        packet.redPacket = RedPacketData::bareReference(kPacket);
        sessionOf(_s->im).messages.byChat.insert(chatId(1), {packet});
        PayoutAccount account;
        account.id = QStringLiteral("9");
        sessionOf(_s->im).wallet.payoutAccountList = {account};
        sessionOf(_s->im).wallet.walletBalance = 100;

        // The fetched column hides the function of the same name, hence the leading colons.
        const Operation op = ::operation(operation);
        _s->server->on(op.method, op.path, FakeReply::cutOff(cut));
        _s->answer(QStringLiteral("GET"), QStringLiteral("/api/v1/warm"), QJsonValue());
        // One answered request comes before the operation; with keep-alive on, it leaves a
        // connection open for the operation to reuse.
        QVERIFY(testing::awaitTask(_s->im->api().get(QStringLiteral("/api/v1/warm"))).succeeded());

        QCOMPARE(op.run(*_s->im), std::optional(QStringLiteral("无法连接服务器")));
        // The count is taken after settling, so that a second sending still on its way would be
        // counted too.
        Session::settle();
        QCOMPARE(_s->server->count(op.method, op.path), 1);
        // Proves that the row tested what it names: 1 means the request was the first on its
        // connection, 2 or more that the connection had carried others before.
        const int onConnection = _s->server->last(op.method, op.path)->onConnection;
        QVERIFY2(reused ? onConnection > 1 : onConnection == 1, qPrintable(QString::number(onConnection)));
        // Nothing the operation would have applied after an answer has changed.
        QCOMPARE(sessionOf(_s->im).wallet.walletBalance, 100.0);
        // A claim would have altered the seeded packet, and a sent message would have lengthened
        // this list.
        QCOMPARE(sessionOf(_s->im).messages.byChat.value(chatId(1)), QList<Message>{packet});
    }
};

QTEST_GUILESS_MAIN(TstImProviderSentOnce)
#include "tst_im_provider_sent_once.moc"
