/*
 * Checks the rules of the desktop navigation state and the text of the rail's badge, without a
 * window. Each row of rules_data gives a list of steps, the state they must lead to and how many
 * change signals they may send. rules() brings a new DesktopNav to one fixed starting state, runs
 * the steps through apply() and compares.
 */
#include "desktop/nav/desktop_nav.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// One step against the navigation state: the operation and its argument.
struct Step {
    QString op; // "select", "showChat", "clearChatIf", "bindUser"
    // A section is passed as its number in text, a conversation or user as its id.
    QString arg;
};

// An operation spelt otherwise does nothing, so a typing error in a row shows up only through the
// expected results.
void apply(DesktopNav &nav, const Step &step)
{
    if (step.op == QLatin1String("select"))
        nav.select(DeskSection::Value(step.arg.toInt()));
    else if (step.op == QLatin1String("showChat"))
        nav.showChat(step.arg);
    else if (step.op == QLatin1String("clearChatIf"))
        nav.clearChatIf(step.arg);
    else if (step.op == QLatin1String("bindUser"))
        nav.bindUser(step.arg);
}
} // namespace

// Lets a list of steps travel in a QVariant, which the test table's columns need. It must stand
// outside any namespace.
Q_DECLARE_METATYPE(QList<Step>)

class TstDesktopNav : public QObject {
    Q_OBJECT

private slots:
    void startsInChatsWithNothingOpen()
    {
        DesktopNav nav;
        QCOMPARE(nav.section(), DeskSection::chats);
        QCOMPARE(nav.openChatId(), std::nullopt);
        QCOMPARE(nav.boundUserId(), std::nullopt);
    }

    // Starting from: bound to "u1", section contacts, conversation "c1" open.
    void rules_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("openChat");
        QTest::addColumn<QString>("boundUser");

        const QString contacts = QString::number(DeskSection::contacts);
        const QString chats = QString::number(DeskSection::chats);
        QTest::newRow("select the same section")
            << QList<Step>{{"select", contacts}} << 0 << int(DeskSection::contacts) << "c1"
            << "u1";
        QTest::newRow("select keeps the conversation")
            << QList<Step>{{"select", chats}} << 1 << int(DeskSection::chats) << "c1"
            << "u1";
        // "c1" is already open here, so the one signal comes from the section changing to chats.
        QTest::newRow("showChat from another section")
            << QList<Step>{{"showChat", "c1"}} << 1 << int(DeskSection::chats) << "c1"
            << "u1";
        QTest::newRow("showChat of the shown conversation")
            << QList<Step>{{"select", chats}, {"showChat", "c1"}} << 1 << int(DeskSection::chats) << "c1"
            << "u1";
        // One signal for the section, one for the new conversation.
        QTest::newRow("showChat of another conversation")
            << QList<Step>{{"select", chats}, {"showChat", "c2"}} << 2 << int(DeskSection::chats) << "c2"
            << "u1";
        QTest::newRow("showChat with an empty id")
            << QList<Step>{{"showChat", ""}} << 0 << int(DeskSection::contacts) << "c1"
            << "u1";
        // An empty text in the openChat column means that no conversation is open.
        QTest::newRow("clearChatIf the open one")
            << QList<Step>{{"clearChatIf", "c1"}} << 1 << int(DeskSection::contacts) << ""
            << "u1";
        QTest::newRow("clearChatIf another one")
            << QList<Step>{{"clearChatIf", "c9"}} << 0 << int(DeskSection::contacts) << "c1"
            << "u1";
        QTest::newRow("bindUser the same user")
            << QList<Step>{{"bindUser", "u1"}} << 0 << int(DeskSection::contacts) << "c1"
            << "u1";
        // Another user resets both the section and the conversation, yet all of it is announced by
        // a single signal.
        QTest::newRow("bindUser another user")
            << QList<Step>{{"bindUser", "u2"}} << 1 << int(DeskSection::chats) << ""
            << "u2";
    }
    void rules()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(int, notifications);
        QFETCH(int, section);
        QFETCH(QString, openChat);
        QFETCH(QString, boundUser);

        DesktopNav nav;
        // The order matters: binding a new user clears the conversation, and showing one switches
        // to chats, so contacts is selected last.
        nav.bindUser(QStringLiteral("u1"));
        nav.showChat(QStringLiteral("c1"));
        nav.select(DeskSection::contacts);
        // Attached after the preparation, so that only signals of the row's own steps are counted.
        QSignalSpy changed(&nav, &DesktopNav::changed);
        for (const Step &step : steps)
            apply(nav, step);

        QCOMPARE(changed.count(), notifications);
        QCOMPARE(int(nav.section()), section);
        QCOMPARE(nav.openChatId(), openChat.isEmpty() ? std::nullopt : std::optional(openChat));
        QCOMPARE(nav.boundUserId(), std::optional(boundUser));
        // The property must read as empty text when nothing is open, where the getter gives
        // nullopt.
        QCOMPARE(nav.property("openChatId").toString(), openChat);
    }

    void badgeText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("negative") << -3 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        // 99 is the last count shown as it is.
        QTest::newRow("100") << 100 << "99+";
    }
    void badgeText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(railBadgeText(count), text);
    }
};

// Runs without a GUI application, so this test needs no display.
QTEST_GUILESS_MAIN(TstDesktopNav)
#include "tst_desktop_nav.moc"
