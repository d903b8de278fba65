#include "mobile/models/money.h"
#include "mobile/widgets/im_provider_qml.h"
#include "support/conversation_fixture.h"
#include "support/fake_backend_wallet.h"
#include "support/qml_test_support.h"
#include "support/thread_harness.h"

#include <QInputMethodEvent>
#include <QTest>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::StringLiterals;

namespace {

// A signed-in provider with a little money, a group beside the private conversation, and the thread
// view of one of them.
struct PacketWindow {
    ConversationFixture f;
    QmlWindow w;
    QString group;
    QString third;

    PacketWindow()
    {
        third = f.backend.addUser({.nickname = u"王五"_s, .username = u"wangwu"_s});
        group = f.backend.createGroup(f.me, u"周末爬山"_s, {f.peer, third});
        f.backend.money().setBalance(f.me, 20);
        f.backend.money().setBalance(f.peer, 50);
    }
    ~PacketWindow() { ImProviderQml::install(nullptr); }

    bool open(const QString &chatId)
    {
        if (!f.signIn())
            return false;
        ImProviderQml::install(f.im.get());
        return w.load(threadHarness(chatId), u"PacketHarness.qml"_s);
    }
    QString text(const QString &objectName) const { return w.textOf(objectName); }
    QQuickItem *input(const QString &field) const
    {
        QQuickItem *box = w.item(field);
        return box ? QmlWindow::find(box, u"formFieldInput"_s, true) : nullptr;
    }
    QString fieldText(const QString &field) const
    {
        QQuickItem *i = input(field);
        return i ? i->property("text").toString() : u"<%1 not shown>"_s.arg(field);
    }
    // Types into a field as an input method commits text.
    void type(const QString &field, const QString &text) const
    {
        QQuickItem *i = input(field);
        QVERIFY(i);
        w.click(i);
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(w.window()->focusObject(), &event);
    }
    void clear(const QString &field) const
    {
        QQuickItem *i = input(field);
        QVERIFY(i);
        i->setProperty("text", QString());
    }
    bool openSheet() const
    {
        w.click(w.item(u"attachButton"_s));
        if (!QTest::qWaitFor([&] { return w.item(u"attach_packet"_s) != nullptr; }))
            return false;
        QTest::qWait(300); // the menu opens
        w.click(w.item(u"attach_packet"_s));
        if (!QTest::qWaitFor([&] { return w.item(u"sendPacketButton"_s) != nullptr; }))
            return false;
        QTest::qWait(400); // the sheet slides in
        return true;
    }
    // The red packet message with this greeting, once the thread shows it.
    QString packetRow(const QString &chat, const QString &greeting) const
    {
        QString id;
        (void)QTest::qWaitFor([&] {
            for (const Message &m : f.im->messagesForChat(chat)) {
                if (m.type == MessageType::redPacket && m.content == greeting)
                    id = m.id;
            }
            return !id.isEmpty() && w.item(u"bubble_"_s + id) != nullptr;
        });
        return id;
    }
};
} // namespace

// The send sheet and the open dialog as the user meets them in the thread view, offscreen.
class TstRedPacketPages : public QObject {
    Q_OBJECT

private slots:
    void sendFromAPrivateConversation()
    {
        PacketWindow t;
        QVERIFY(t.open(t.f.chat));
        QVERIFY(t.openSheet());
        QCOMPARE(t.text(u"sheetTitle"_s), u"发红包"_s);
        QCOMPARE(t.text(u"balanceLine"_s), u"余额 ¥20.00"_s);
        QVERIFY(!t.w.item(u"countField"_s));
        QCOMPARE(t.fieldText(u"greetingField"_s), u"恭喜发财，大吉大利"_s);

        // The amount filter keeps the leading amount with two decimals.
        t.type(u"amountField"_s, u"12.345"_s);
        QCOMPARE(t.fieldText(u"amountField"_s), u"12.34"_s);
        t.clear(u"amountField"_s);
        t.type(u"amountField"_s, u".5"_s);
        QCOMPARE(t.fieldText(u"amountField"_s), QString());

        // More than the balance: the sheet stays and says why.
        t.type(u"amountField"_s, u"20.01"_s);
        t.w.click(t.w.item(u"sendPacketButton"_s));
        QTRY_COMPARE(t.w.item(u"sheetSnacks"_s)->property("currentText").toString(), u"余额不足，请先充值"_s);
        QVERIFY(t.w.item(u"sendPacketButton"_s));

        t.clear(u"amountField"_s);
        t.type(u"amountField"_s, u"20"_s);
        t.w.click(t.w.item(u"sendPacketButton"_s));
        QTRY_VERIFY(!t.w.item(u"sendPacketButton"_s));
        QVERIFY(!t.packetRow(t.f.chat, u"恭喜发财，大吉大利"_s).isEmpty());
        QCOMPARE(t.f.backend.money().balance(t.f.me), 0.0);
        QTRY_COMPARE(t.f.im->walletBalance(), 0.0);
    }

    void groupSheetAsksForTheParts()
    {
        PacketWindow t;
        QVERIFY(t.open(t.group));
        QVERIFY(t.openSheet());
        QCOMPARE(t.fieldText(u"countField"_s), u"1"_s);
        QCOMPARE(t.text(u"formFieldCounter"_s), u"9/20"_s);
        // Only ASCII digits go into the count.
        t.clear(u"countField"_s);
        t.type(u"countField"_s, u"２3x"_s);
        QCOMPARE(t.fieldText(u"countField"_s), u"3"_s);
        // The greeting counts what the eye sees: a family and a flag are one character each.
        t.clear(u"greetingField"_s);
        t.type(u"greetingField"_s, QString(u"福"_s).repeated(18) + u"👨‍👩‍👧🇨🇳🎉"_s);
        QCOMPARE(t.fieldText(u"greetingField"_s), QString(u"福"_s).repeated(18) + u"👨‍👩‍👧🇨🇳"_s);
        t.type(u"amountField"_s, u"3"_s);
        t.w.click(t.w.item(u"sendPacketButton"_s));
        QTRY_VERIFY(!t.w.item(u"sendPacketButton"_s));
        const QString packet = t.f.backend.money().redPacketsIn(t.group).value(0);
        QCOMPARE(t.f.backend.money().redPacket(packet)->totalCount, 3);
    }

    // A tap on the bubble opens the dialog; "開" claims, and the dialog shows the amount and the list.
    void openAPacketFromItsBubble()
    {
        PacketWindow t;
        QVERIFY(t.open(t.group));
        t.f.backend.money().sendRedPacketAs(t.f.peer, t.group, 6, 2, u"周末快乐"_s);
        const QString id = t.packetRow(t.group, u"周末快乐"_s);
        QVERIFY(!id.isEmpty());
        t.w.click(QmlWindow::find(t.w.item(u"bubble_"_s + id), u"redPacketLabel"_s, true));
        QTRY_VERIFY(t.w.item(u"packetDialogCard"_s));
        QCOMPARE(t.text(u"senderLine"_s), u"李华 的红包"_s);
        QCOMPARE(t.text(u"greeting"_s), u"周末快乐"_s);
        QTRY_VERIFY(t.w.item(u"noClaims"_s));
        QVERIFY(!t.w.item(u"resultText"_s));
        QTRY_VERIFY(t.w.item(u"openButton"_s));
        QTest::qWait(300); // the dialog scales in
        t.w.click(t.w.item(u"openButton"_s));
        QTRY_VERIFY(t.w.item(u"resultText"_s));
        const FakeRedPacket *packet = t.f.backend.money().redPacket(t.f.backend.money().redPacketsIn(t.group).first());
        const QString amount = u"¥"_s + money::format(money::fromFen(packet->claims.first().fen));
        QCOMPARE(t.text(u"resultText"_s), amount);
        QVERIFY(t.w.item(u"checkIcon"_s));
        QVERIFY(!t.w.item(u"openButton"_s));
        QVERIFY(!t.w.item(u"allClaimedLine"_s));
        QCOMPARE(t.text(u"claimName"_s), u"我"_s);
        QCOMPARE(t.text(u"claimAmount"_s), amount);
        // The bubble follows the claim; the dialog closes with its button.
        t.w.click(t.w.item(u"closeButton"_s));
        QTRY_VERIFY(!t.w.item(u"packetDialogCard"_s));
    }

    // Twenty claims scroll inside the list's 160 of height.
    void aLongClaimListScrolls()
    {
        PacketWindow t;
        QStringList members;
        for (int i = 0; i < 20; ++i)
            members.append(t.f.backend.addUser({.nickname = u"成员%1"_s.arg(i), .username = u"m%1"_s.arg(i)}));
        const QString big = t.f.backend.createGroup(t.f.me, u"大群"_s, members + QStringList{t.f.peer});
        QVERIFY(t.open(big));
        const QString packetId = t.f.backend.money().sendRedPacketAs(t.f.peer, big, 21, 21, u"人人有份"_s);
        for (const QString &m : members)
            t.f.backend.money().claimRedPacketAs(m, packetId);
        const QString id = t.packetRow(big, u"人人有份"_s);
        t.w.click(QmlWindow::find(t.w.item(u"bubble_"_s + id), u"redPacketLabel"_s, true));
        QTRY_VERIFY(t.w.item(u"claimView"_s));
        QQuickItem *view = t.w.item(u"claimView"_s);
        QTRY_COMPARE(view->property("count").toInt(), 20);
        QTRY_COMPARE(view->height(), 160.0);
        QTRY_VERIFY(view->property("contentHeight").toReal() > 160);
        QVERIFY(view->property("interactive").toBool());
        QVERIFY(t.w.item(u"openButton"_s));
    }
};

QTEST_MAIN(TstRedPacketPages)
#include "tst_red_packet_pages.moc"
