/*
 * Checks the red packet rules as plain functions, with no provider, server or window behind them.
 * Each table slot fills rows of inputs and expected answers, and the slot it is named after runs
 * once per row. Small builders put together a packet and the facts a dialog holds about it, and
 * the dialog tests put those facts to the rules. The token test has no table: its steps build on
 * one another, so their order matters.
 */
#include "mobile/screens/wallet/red_packet_rules.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace redpacketrules;

// Test table columns hold their values by meta type, so this stands before addColumn and QFETCH
// name the type. The macro has to be at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(DialogFacts)

namespace {

const QString kMe = u"1001"_s;
const QString kPeer = u"1002"_s;

// A packet as the dialog may see it: status, parts left, total and who claimed what.
RedPacketData packet(int status, int remaining, double total = 8.88, QList<RedPacketClaim> claims = {})
{
    // The initialiser goes by position: status is the first parameter but the last field. Status
    // and remaining are both int, so swapping them would still compile.
    return RedPacketData{u"p1"_s, total, remaining, std::move(claims), status};
}

// The facts before a claim is tried in this dialog: the opened, opening, claimedAmount and
// claimError fields keep their defaults. A packet counts as one's own when sender is kMe.
DialogFacts facts(std::optional<RedPacketData> data, QString sender, bool group)
{
    DialogFacts f;
    f.data = std::move(data);
    f.me = kMe;
    f.senderId = std::move(sender);
    f.groupChat = group;
    return f;
}

// The facts after a claim was tried: an amount for a success, nullopt and an error for a refusal.
// It works on a copy, so the facts passed in can be used again.
DialogFacts with(DialogFacts f, std::optional<double> claimed, std::optional<QString> error = std::nullopt)
{
    f.opened = true;
    f.claimedAmount = claimed;
    f.claimError = std::move(error);
    return f;
}

} // namespace

class TstRedPacketRules : public QObject {
    Q_OBJECT
private slots:
    // --- send sheet -------------------------------------------------------------------------------

    void sendChecks_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("error"); // empty: sent
        // The three sent columns are compared just for rows without an error; in the other rows
        // they are fillers.
        QTest::addColumn<double>("sentAmount");
        QTest::addColumn<int>("sentCount");
        QTest::addColumn<QString>("sentGreeting");
        const QString fallback = u"恭喜发财，大吉大利"_s;
        QTest::newRow("equal to the balance")
            << u"100"_s << u"1"_s << u"新年快乐"_s << 100.0 << QString() << 100.0 << 1 << u"新年快乐"_s;
        // 10001 fen against 10000: a single fen over is refused, while the row above may spend the
        // balance to the last fen.
        QTest::newRow("one fen more") << u"100.01"_s << u"1"_s << QString() << 100.0
                                      << u"余额不足，请先充值"_s << 100.01 << 1 << fallback;
        // 1.14 + 0.2 is 1.3399999999999999 as a double: still 1.34 yuan.
        QTest::newRow("equal to a balance held inexactly")
            << u"1.34"_s << u"1"_s << QString() << (1.14 + 0.2) << QString() << 1.34 << 1 << fallback;
        QTest::newRow("zero") << u"0.00"_s << u"1"_s << QString() << 100.0 << u"请输入有效金额"_s << 0.0 << 1
                              << fallback;
        QTest::newRow("empty") << QString() << u"1"_s << QString() << 100.0 << u"请输入有效金额"_s << 0.0 << 1
                               << fallback;
        QTest::newRow("a point") << u"."_s << u"1"_s << QString() << 100.0 << u"请输入有效金额"_s << 0.0 << 1
                                 << fallback;
        // 0.004 yuan is 0.4 fen, which comes to no whole fen, so it is refused like zero although
        // the number is positive.
        QTest::newRow("below half a fen")
            << u"0.004"_s << u"1"_s << QString() << 100.0 << u"请输入有效金额"_s << 0.0 << 1 << fallback;
        QTest::newRow("full-width digits")
            << u"１２"_s << u"1"_s << QString() << 100.0 << u"请输入有效金额"_s << 0.0 << 1 << fallback;
        // 2^53 is 9007199254740992 fen, the largest amount accepted; up to there a double holds
        // every whole number exactly. The balance of 9.3e18 yuan is itself beyond a signed 64-bit
        // integer, and the comparison must still let the amount through.
        QTest::newRow("2^53 fen")
            << u"90071992547409.92"_s << u"1"_s << QString() << 9.3e18 << QString() << 90071992547409.92 << 1
            << fallback;
        QTest::newRow("one fen past 2^53, before the balance")
            << u"90071992547409.93"_s << u"1"_s << QString() << 9.3e18 << u"请输入有效金额"_s << 0.0 << 1
            << fallback;
        // Zero does not exceed a zero balance; the amount is judged first, so the notice is about
        // the amount.
        QTest::newRow("amount before balance")
            << u"0"_s << u"1"_s << QString() << 0.0 << u"请输入有效金额"_s << 0.0 << 1 << fallback;
        QTest::newRow("group count, blanks trimmed")
            << u" 12.5 "_s << u" 5 "_s << u"  大吉  "_s << 20.0 << QString() << 12.5 << 5 << u"大吉"_s;
        QTest::newRow("empty count sends 1")
            << u"1"_s << QString() << QString() << 20.0 << QString() << 1.0 << 1 << fallback;
        QTest::newRow("full-width count sends 1")
            << u"1"_s << u"５"_s << QString() << 20.0 << QString() << 1.0 << 1 << fallback;
        // 99999999999 does not fit an int, so it is treated like unreadable text and not cut down
        // to some other number.
        QTest::newRow("count out of range sends 1")
            << u"1"_s << u"99999999999"_s << QString() << 20.0 << QString() << 1.0 << 1 << fallback;
        // "0" does parse, so it goes out as 0; the fallback to 1 is for text that gives no int.
        QTest::newRow("zero count is the server's to judge")
            << u"1"_s << u"0"_s << QString() << 20.0 << QString() << 1.0 << 0 << fallback;
    }
    void sendChecks()
    {
        QFETCH(QString, amount);
        QFETCH(QString, count);
        QFETCH(QString, greeting);
        QFETCH(double, balance);
        QFETCH(QString, error);
        QFETCH(double, sentAmount);
        QFETCH(int, sentCount);
        QFETCH(QString, sentGreeting);
        const SendCheck check = checkSend(amount, count, greeting, balance);
        // A missing error becomes a null QString, which compares equal to the empty column.
        QCOMPARE(check.error.value_or(QString()), error);
        if (error.isEmpty())
            QCOMPARE(check.values, (SendValues{sentAmount, sentCount, sentGreeting}));
    }

    void clientToken()
    {
        // The time is passed in as microseconds, so the test needs no real clock; the token is
        // that number in decimal.
        ClientToken token(1'700'000'000'000'000);
        const QString first = token.value();
        QCOMPARE(first, u"1700000000000000"_s);
        // An ordinary failure keeps the token, so the retry is recognised as the same packet.
        QVERIFY(!token.afterFailure(u"网络异常"_s, 1'700'000'000'000'500));
        QCOMPARE(token.value(), first);
        // The result tells whether the token was renewed. Both messages that renew it here contain
        // "重新发送", and the new value is the time passed in.
        QVERIFY(token.afterFailure(u"请求已过期，请重新发送"_s, 1'700'000'000'000'900));
        QCOMPARE(token.value(), u"1700000000000900"_s);
        // Renewed within the same microsecond, or under a clock set back: it still changes.
        QVERIFY(token.afterFailure(u"重新发送"_s, 1'700'000'000'000'900));
        QCOMPARE(token.value(), u"1700000000000901"_s);
        QVERIFY(token.afterFailure(u"重新发送"_s, 5));
        // The clock says 5, yet the token moves from ...901 to ...902: a renewal never falls back
        // to a value already used.
        QCOMPARE(token.value(), u"1700000000000902"_s);
    }

    // --- open dialog ------------------------------------------------------------------------------

    void canOpen_data()
    {
        QTest::addColumn<DialogFacts>("f");
        QTest::addColumn<bool>("open");
        const RedPacketData open = packet(1, 3);
        DialogFacts opening = facts(open, kPeer, true);
        opening.opening = true;
        QTest::newRow("someone else's, group") << facts(open, kPeer, true) << true;
        QTest::newRow("someone else's, private") << facts(open, kPeer, false) << true;
        // A bare reference has no detail to rule a claim out, so opening is offered until the
        // packet is loaded.
        QTest::newRow("bare reference") << facts(RedPacketData::bareReference(u"p"_s), kPeer, false) << true;
        // The sender cannot claim his own private packet, but in a group he may take a part like
        // the others.
        QTest::newRow("own, private") << facts(open, kMe, false) << false;
        QTest::newRow("own, group") << facts(open, kMe, true) << true;
        // Two parts are left and the status is still 1, so it is my entry in the claims that
        // blocks opening.
        QTest::newRow("claimed by me") << facts(packet(1, 2, 8.88, {{kMe, {}, 1.0}}), kPeer, true) << false;
        QTest::newRow("claim running") << opening << false;
        // A refused attempt uses up the opening too, although the packet itself still looks
        // claimable.
        QTest::newRow("already opened here") << with(facts(open, kPeer, true), std::nullopt, u"x"_s) << false;
        QTest::newRow("no data") << facts(std::nullopt, kPeer, true) << false;
        // Status 2 blocks even with 3 parts left, and the next row has no parts left under status
        // 1: either one is enough.
        QTest::newRow("all claimed") << facts(packet(2, 3), kPeer, true) << false;
        QTest::newRow("none left") << facts(packet(1, 0), kPeer, true) << false;
        QTest::newRow("expired") << facts(packet(3, 3), kPeer, true) << false;
        QTest::newRow("refunded") << facts(packet(4, 3), kPeer, true) << false;
    }
    void canOpen()
    {
        QFETCH(DialogFacts, f);
        QFETCH(bool, open);
        // Qualified because the slot of the same name hides the free function inside the class.
        QCOMPARE(redpacketrules::canOpen(f), open);
    }

    void result_data()
    {
        QTest::addColumn<DialogFacts>("f");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("allClaimedLine");
        // My claim stands second, so ¥1.50 comes out only if the claim is found by user id and not
        // by position.
        const QList<RedPacketClaim> mine{{kPeer, u"B"_s, 2.0}, {kMe, u"A"_s, 1.5}};
        QTest::newRow("own in private, bare reference")
            << facts(RedPacketData::bareReference(u"p"_s), kMe, false) << u"已发送 ¥0.00"_s << false << false;
        QTest::newRow("own in private, detail")
            << facts(packet(1, 1), kMe, false) << u"已发送 ¥8.88"_s << false << false;
        QTest::newRow("own in private, claimed by the peer")
            << facts(packet(2, 0, 8.88, {{kPeer, {}, 8.88}}), kMe, false) << u"红包已领完"_s << false << true;
        QTest::newRow("expired") << facts(packet(3, 2), kPeer, true) << u"红包已过期"_s << false << false;
        // Status 4 goes before the empty count: the text says expired and the all-claimed line
        // stays off.
        QTest::newRow("refunded, none left")
            << facts(packet(4, 0), kPeer, true) << u"红包已过期"_s << false << false;
        // The claim's own answer, 3.21, wins over the 1.5 listed for me.
        QTest::newRow("claim that emptied the packet")
            << with(facts(packet(2, 0, 8.88, mine), kPeer, true), 3.21) << u"¥3.21"_s << true << true;
        QTest::newRow("claim with an amount")
            << with(facts(packet(1, 2), kPeer, true), 0.5) << u"¥0.50"_s << true << false;
        // This refusal is reworded as expired, even though the packet still has status 1; the
        // refusal in the next row is shown as it came.
        QTest::newRow("refused as returned")
            << with(facts(packet(1, 2), kPeer, true), std::nullopt, u"红包已退回"_s) << u"红包已过期"_s
            << false << false;
        QTest::newRow("refused otherwise")
            << with(facts(packet(1, 2), kPeer, true), std::nullopt, u"手慢了"_s) << u"手慢了"_s << false
            << false;
        // The same refusal as above, but the packet now has status 2, and that outweighs the
        // server's words.
        QTest::newRow("refused, then found all claimed")
            << with(facts(packet(2, 0), kPeer, true), std::nullopt, u"手慢了"_s) << u"红包已领完"_s << false
            << true;
        QTest::newRow("claimed earlier, still open")
            << facts(packet(1, 1, 8.88, mine), kPeer, true) << u"¥1.50"_s << true << false;
        QTest::newRow("claimed earlier, all claimed since")
            << facts(packet(2, 0, 8.88, mine), kPeer, true) << u"¥1.50"_s << true << true;
        QTest::newRow("all claimed, not by me")
            << facts(packet(2, 0), kPeer, true) << u"红包已领完"_s << false << true;
        // Without data the text falls back to all claimed, but the separate line stays hidden.
        QTest::newRow("no data") << facts(std::nullopt, kPeer, true) << u"红包已领完"_s << false << false;
    }
    void result()
    {
        QFETCH(DialogFacts, f);
        QFETCH(QString, text);
        QFETCH(bool, check);
        QFETCH(bool, allClaimedLine);
        QCOMPARE(resultText(f), text);
        QCOMPARE(showsCheckMark(f), check);
        QCOMPARE(showsAllClaimedLine(f), allClaimedLine);
    }

    void claimNames_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("known");
        QTest::addColumn<QString>("name");
        QTest::newRow("server's nickname, trimmed") << u" 小王 "_s << u"王浩然"_s << u"小王"_s;
        // Blanks trim to nothing, so the nickname counts as missing and the known name steps in.
        QTest::newRow("blank nickname, known user") << u"  "_s << u"王浩然"_s << u"王浩然"_s;
        QTest::newRow("nobody knows") << QString() << QString() << u"用户"_s;
    }
    void claimNames()
    {
        QFETCH(QString, nickname);
        QFETCH(QString, known);
        QFETCH(QString, name);
        const RedPacketClaim claim{u"7"_s, nickname, 2.5};
        QCOMPARE(claimName(claim, known), name);
        // Two decimals are always written out: 2.5 gives ¥2.50.
        QCOMPARE(claimAmountText(claim), u"¥2.50"_s);
    }
};

QTEST_GUILESS_MAIN(TstRedPacketRules)
#include "tst_red_packet_rules.moc"
