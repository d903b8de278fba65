/*
 * Drives the account section through clicks and reads the result back from three places: the text
 * and properties of the items on screen, the client's own state, and the requests and accounts
 * held by the fake server. Qt Test runs init() before every test function and data row, so each
 * starts from a new fixture. Answers that matter to a test are scripted before the click that
 * causes the request. Waiting checks cover what arrives through the event loop, and short fixed
 * waits let dialogs finish opening before they are clicked.
 */
#include "desktop/account/account_workspace_model.h"
#include "desktop/account/account_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

TAVRO_IMPORT_QML_MODULES()

namespace {
// Builds one wallet entry whose id, title and time all derive from n. It is also the minute of the
// timestamp, so it must stay within 0 to 59: n = 7 gives "tx7" at 08:07 local time.
WalletTransaction tx(int n, double amount, const QString &subtitle = {})
{
    WalletTransaction t;
    t.id = u"tx%1"_s.arg(n);
    t.title = u"流水 %1"_s.arg(n);
    t.amount = amount;
    t.subtitle = subtitle;
    t.createdAt = QDateTime(QDate(2026, 5, 1), QTime(8, n), Qt::LocalTime);
    return t;
}
} // namespace

// The account section in the real window against the fake backend: the settings apply at once and
// spring back when refused, sign-out asks first and only while the section is shown, and the wallet
// summary follows the state.
class TstAccountWorkspace : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountFixture> f;

    // Null while the section is not shown. The QML property yields a plain QObject pointer, hence
    // the cast; walletSummary() uses the result unchecked because the section is open by then.
    AccountWorkspaceModel *model() const
    {
        QQuickItem *ws = f->item(u"accountWorkspace"_s);
        return ws ? qobject_cast<AccountWorkspaceModel *>(ws->property("model").value<QObject *>()) : nullptr;
    }
    // A missing row or subtitle gives an empty string instead of a crash, so a waiting comparison
    // can poll this while the row does not exist yet.
    QString subtitleOf(const QString &row) const
    {
        QQuickItem *line = f->inside(row, u"settingsSubtitle"_s);
        return line ? line->property("text").toString() : QString();
    }
    QQuickItem *switchOf(const QString &row) const { return f->inside(row, u"switch"_s); }

private slots:
    // When start() fails, Qt Test skips the test body, so the tests can use the fixture without
    // checking it.
    void init()
    {
        f = std::make_unique<AccountFixture>();
        QVERIFY(f->start());
    }
    void cleanup() { f.reset(); }

    void headerShowsTheSignedInUser()
    {
        QCOMPARE(f->text(u"accountNickname"_s), u"陈晓明"_s);
        QCOMPARE(f->text(u"accountImNumber"_s), u"IM号：10000001"_s);
        QCOMPARE(subtitleOf(u"settingsAbout"_s), u"桌面端 1.0.0"_s);
        QCOMPARE(subtitleOf(u"settingsStorage"_s), u"本机聊天记录"_s);
        // A tap on the header opens the own profile in the hosted panel.
        f->click(u"accountProfileHeader"_s);
        QTRY_VERIFY(f->item(u"profileScreen"_s));
    }

    void themeChoiceAppliesAtOnce_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("saved") << true;
        QTest::newRow("refused springs back") << false;
    }
    void themeChoiceAppliesAtOnce()
    {
        QFETCH(bool, accepted);
        QCOMPARE(subtitleOf(u"settingsTheme"_s), u"浅色"_s);
        QVERIFY(!f->shell->window()->property("dark").toBool());
        // The server answers late, so what shows before it is the local change.
        f->shell->server.on(u"PUT"_s, u"/api/v1/me/settings"_s,
            (accepted ? FakeReply::ok(QJsonObject{{u"theme_mode"_s, 2}}) : FakeReply::fail(1, u"稍后再试"_s))
                .after(std::chrono::milliseconds(400)));

        // The 400 ms delay opens a gap between the local change and the answer. The checks up to
        // the request count look at that gap, and the later ones at the state after the answer.
        f->click(u"settingsTheme"_s);
        QTRY_VERIFY(f->item(u"themeChoice2"_s));
        QTest::qWait(200); // the dialog's opening transition
        f->click(u"themeChoice2"_s);
        QTRY_COMPARE(subtitleOf(u"settingsTheme"_s), u"深色"_s);
        QVERIFY(f->shell->window()->property("dark").toBool());
        QTRY_COMPARE(f->shell->server.count(u"PUT"_s, u"/api/v1/me/settings"_s), 1);

        const QString finalName = accepted ? u"深色"_s : u"浅色"_s;
        // In the refused row the name is still the dark one here, so this waits for the refusal to
        // bring the light one back. The limit is well above the 400 ms delay.
        QTRY_COMPARE_WITH_TIMEOUT(subtitleOf(u"settingsTheme"_s), finalName, 3000);
        QTest::qWait(100);
        // The window's own colours must agree with the subtitle: dark stays when saved and goes
        // when refused.
        QCOMPARE(f->shell->window()->property("dark").toBool(), accepted);
    }

    void switchesSaveAndSpringBack_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("refused");
        QTest::newRow("notifications saved") << u"settingsNotifications"_s << false;
        QTest::newRow("notifications refused") << u"settingsNotifications"_s << true;
        QTest::newRow("read receipts saved") << u"settingsReadReceipts"_s << false;
        QTest::newRow("read receipts refused") << u"settingsReadReceipts"_s << true;
    }
    void switchesSaveAndSpringBack()
    {
        QFETCH(QString, row);
        QFETCH(bool, refused);
        // Only the refused rows script an answer. In the others the fake backend handles the
        // request itself, which is why its stored account can be checked afterwards.
        if (refused)
            f->shell->server.on(u"PUT"_s, u"/api/v1/me/settings"_s, FakeReply::fail(1, u"不行"_s));
        // Guarded pointer: it turns null if the item is destroyed while the event loop runs,
        // instead of dangling.
        QPointer<QQuickItem> toggle = switchOf(row);
        QVERIFY(toggle);
        QVERIFY(toggle->property("checked").toBool());
        f->shell->click(toggle);
        QTRY_COMPARE(f->shell->server.count(u"PUT"_s, u"/api/v1/me/settings"_s), 1);
        const bool notifications = row == u"settingsNotifications"_s;
        const FakeAccount *account = f->backend->user(f->me);
        // Both switches start on and the click turns one off. Refused means on again, in the item
        // and in the client's settings; saved means off in the server's account and still off on
        // screen.
        if (refused) {
            QTRY_VERIFY(toggle->property("checked").toBool());
            QVERIFY(notifications ? f->im().settings().notificationsOn : f->im().settings().readReceiptsOn);
        } else {
            QTRY_VERIFY(!(notifications ? account->notificationsEnabled : account->readReceiptsEnabled));
            QVERIFY(!toggle->property("checked").toBool());
        }
    }

    void signOutAsksFirst()
    {
        f->click(u"settingsSignOut"_s);
        QTRY_VERIFY(f->item(u"confirmAccept"_s));
        QCOMPARE(f->text(u"confirmMessage"_s), u"确定要退出当前账号吗？"_s);
        QCOMPARE(f->text(u"confirmAccept"_s), u"退出"_s);
        // Lets the dialog finish opening, so that the click lands on a button that stands still.
        QTest::qWait(200);
        f->click(u"confirmCancel"_s);
        QTRY_VERIFY(!f->item(u"confirmAccept"_s));
        QVERIFY(f->im().signedIn());

        // Asks again after the cancel, which shows that declining neither signed out nor blocked a
        // later question.
        f->click(u"settingsSignOut"_s);
        QTRY_VERIFY(f->item(u"confirmAccept"_s));
        QTest::qWait(200);
        f->click(u"confirmAccept"_s);
        QTRY_VERIFY(!f->im().signedIn());
        QTRY_VERIFY(f->item(u"authPage"_s));
    }

    void leavingTheSectionDropsTheQuestion()
    {
        f->click(u"settingsSignOut"_s);
        QTRY_VERIFY(f->item(u"confirmAccept"_s));
        f->nav()->select(DeskSection::chats);
        QTRY_VERIFY(!f->item(u"accountWorkspace"_s));
        QTRY_VERIFY(!f->item(u"confirmAccept"_s));
        // Gives a sign-out wrongly caused by closing the question time to show before the session
        // is checked.
        QTest::qWait(50);
        QVERIFY(f->im().signedIn());
    }

    void walletSummary_data()
    {
        QTest::addColumn<double>("frozen");
        QTest::addColumn<int>("transactions");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("distinctIds"); // 0: none has an id
        // With something frozen there are five entries, otherwise four. The expected rows are the
        // number of transactions capped at eight: 3 stays 3, and 12 becomes 8.
        const QStringList four{u"wallet"_s, u"recharge"_s, u"withdraw"_s, u"payout"_s};
        const QStringList five{u"wallet"_s, u"frozen"_s, u"recharge"_s, u"withdraw"_s, u"payout"_s};
        QTest::newRow("nothing frozen, no history") << 0.0 << 0 << four << 0 << 0;
        QTest::newRow("below zero hides the frozen row") << -3.0 << 3 << four << 3 << 3;
        QTest::newRow("frozen shown, twelve entries show eight") << 12.5 << 12 << five << 8 << 12;
        // Every entry is a row, whether or not the server gave it an id of its own.
        QTest::newRow("twelve without ids show eight") << 12.5 << 12 << five << 8 << 0;
        QTest::newRow("eight entries with four ids show eight") << 12.5 << 8 << five << 8 << 4;
    }
    void walletSummary()
    {
        QFETCH(double, frozen);
        QFETCH(int, transactions);
        QFETCH(QStringList, entries);
        QFETCH(int, rows);
        QFETCH(int, distinctIds);
        // Writes straight into the session's wallet, past any request. Nothing on screen learns of
        // it until the notification below.
        auto &wallet = sessionOf(f->im()).wallet;
        wallet.walletBalance = 1234.5;
        wallet.walletFrozen = frozen;
        wallet.transactionList.clear();
        for (int i = 0; i < transactions; ++i) {
            WalletTransaction t = tx(i, i % 2 ? -25.0 : 25.0, i == 0 ? QString() : u"说明"_s);
            // Replaces the id from tx(). With four distinct ids entry 5 gets "tx1", the same as
            // entry 1, and both must still be rows. Zero is handled apart, which also avoids a
            // division by zero.
            t.id = distinctIds == 0 ? QString() : u"tx%1"_s.arg(i % distinctIds);
            wallet.transactionList.append(t);
        }
        // wait() counts only signals emitted while it waits, so this relies on the change being
        // announced from the event loop after _notify() has returned.
        QSignalSpy notified(&f->im(), &ImProvider::changed);
        f->im()._notify(ChangeSet::wallet);
        QVERIFY(notified.wait());
        QCOMPARE(model()->transactions()->count(), rows);

        QStringList shown;
        // Probes the known keys in a fixed order, so this compares which entries exist, not where
        // they stand on screen.
        for (const char *key : {"wallet", "frozen", "recharge", "withdraw", "payout"}) {
            if (f->item(u"deskEntry_"_s + QLatin1String(key)))
                shown << QLatin1String(key);
        }
        QCOMPARE(shown, entries);
        QTRY_COMPARE(f->inside(u"deskEntry_wallet"_s, u"deskEntryValue"_s)->property("text").toString(), u"¥1234.50"_s);
        if (entries.contains(u"frozen"_s))
            QCOMPARE(f->inside(u"deskEntry_frozen"_s, u"deskEntryValue"_s)->property("text").toString(), u"¥12.50"_s);
        QCOMPARE(f->item(u"accountNoTransactions"_s) != nullptr, rows == 0);
        // Reading row 1 needs two rows or more; the data has 3 or 8 whenever it is not 0.
        if (rows > 0) {
            // The newest first, in list order; the first has no subtitle and shows its time.
            QCOMPARE(model()->transactions()->rowAt(0)->subtitle, u"05-01 08:00"_s);
            QCOMPARE(model()->transactions()->rowAt(0)->amount, u"+25.00"_s);
            QCOMPARE(model()->transactions()->rowAt(1)->amount, u"-25.00"_s);
            // With twelve entries and eight rows the last title must end in 7, so the cut keeps
            // the start of the list.
            QCOMPARE(model()->transactions()->rowAt(rows - 1)->title, u"流水 %1"_s.arg(rows - 1));
            QTRY_COMPARE(f->item(u"accountTransactions"_s)->property("count").toInt(), rows);
        }
    }
};

QTEST_MAIN(TstAccountWorkspace)
#include "tst_account_workspace.moc"
