/*
 * Runs the main window against a fake server and checks that clicks, navigation calls and provider
 * state end up in the right place. Tests write provider state directly through sessionOf() and
 * keptOf() and call _notify() where the screen has to follow. They then read the result back from
 * QML items found by object name, from the provider's fields, or from the number of requests the
 * server has counted. QTRY macros poll for effects that arrive through the event loop, while plain
 * QCOMPARE lines after a navigation call demand that the effect is already there.
 */
#include "support/provider_probe.h"
#include "desktop/nav/desktop_nav.h"
#include "desktop/shell/home_shell_model.h"
#include "desktop/shell/shell_fixture.h"

#include <QSignalSpy>
#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

namespace {
// The id doubles as the title, and fields not set here keep their defaults.
Chat chat(const QString &id, int unread, bool muted = false)
{
    Chat c;
    c.id = id;
    c.title = id;
    c.unreadCount = unread;
    c.isMuted = muted;
    return c;
}
} // namespace

// The main window against a signed-in provider: the rail, its badges, the workspaces and the view
// synchronisation with ImProvider.
class TstHomeShell : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> f;

    // Read from the window's property on each call. The cast gives null when the property is empty
    // or holds another type.
    DesktopNav *nav() const
    {
        return qobject_cast<DesktopNav *>(f->window()->property("nav").value<QObject *>());
    }
    // Null as long as no homeShell item exists, for instance on the sign-in page, so callers that
    // wait for the shell test the pointer before using it.
    HomeShellModel *shellModel() const
    {
        QQuickItem *shell = f->item(QStringLiteral("homeShell"));
        return shell ? qobject_cast<HomeShellModel *>(shell->property("model").value<QObject *>()) : nullptr;
    }
    // An empty string stands for a missing button, a missing badge text and a badge without text
    // alike.
    QString badgeOf(const QString &button) const
    {
        QQuickItem *b = f->item(button);
        QQuickItem *text = b ? ShellFixture::inside(b, QStringLiteral("railBadgeText")) : nullptr;
        return text ? text->property("text").toString() : QString();
    }
    // Goes through the loader's item property, so it names the workspace loaded at this moment and
    // is empty while nothing is loaded.
    QString workspaceName() const
    {
        QQuickItem *loader = f->item(QStringLiteral("workspace"));
        auto *item
            = loader ? qobject_cast<QQuickItem *>(loader->property("item").value<QObject *>()) : nullptr;
        return item ? item->objectName() : QString();
    }

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>();
        QVERIFY(f->start());
        QVERIFY(f->signIn(QStringLiteral("7")));
        // The first section's entry must be over before a test starts. Otherwise it could land in
        // the signal and request counts that the tests take as their starting point.
        QTRY_VERIFY(shellModel() && shellModel()->lastSection().has_value());
    }
    void cleanup() { f.reset(); }

    // The chats badge shows the sum over the conversations: 60 + 40 = 100 gives "99+", while 99 is
    // still written out. Turning notifications off blanks the chats badge but leaves the moments
    // badge, so 5 unread messages show nothing and 3 moments show "3".
    void railBadges_data()
    {
        QTest::addColumn<QList<int>>("unread");
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<int>("moments");
        QTest::addColumn<QString>("chatsBadge");
        QTest::addColumn<QString>("momentsBadge");
        QTest::newRow("above 99") << QList<int>{60, 40} << true << 100 << "99+"
                                  << "99+";
        QTest::newRow("99") << QList<int>{99} << true << 99 << "99"
                            << "99";
        QTest::newRow("none at 0") << QList<int>{0} << true << 0 << ""
                                   << "";
        QTest::newRow("notifications off") << QList<int>{5} << false << 3 << ""
                                           << "3";
    }
    void railBadges()
    {
        QFETCH(QList<int>, unread);
        QFETCH(bool, notifications);
        QFETCH(int, moments);
        QFETCH(QString, chatsBadge);
        QFETCH(QString, momentsBadge);

        ImProvider &im = f->im();
        int n = 0;
        for (int count : unread)
            sessionOf(im).chats.list << chat(QStringLiteral("c%1").arg(++n), count);
        // A muted conversation never counts.
        sessionOf(im).chats.list << chat(QStringLiteral("muted"), 500, true);
        keptOf(im).settings.notificationsOn = notifications;
        sessionOf(im).moments.momentsUnread = moments;
        // The spy is created after this call, so wait() succeeds only because the signal is
        // emitted later from the event loop. An immediate emission would be missed and the wait
        // would time out.
        im._notify();

        // One coalesced notification updates both badges.
        QSignalSpy changed(&im, &ImProvider::changed);
        QVERIFY(changed.wait());
        // No retry here: both badges have to be right after that single signal.
        QCOMPARE(badgeOf(QStringLiteral("rail_chats")), chatsBadge);
        QCOMPARE(badgeOf(QStringLiteral("rail_moments")), momentsBadge);
        for (const char *plain : {"rail_contacts", "rail_calls", "rail_account"})
            QCOMPARE(badgeOf(QString::fromLatin1(plain)), QString());
    }

    void railSelectsAndEntersOncePerEntry()
    {
        HomeShellModel *model = shellModel();
        // Created after init() has seen the first entry, so the counts below cover just the clicks
        // of this test.
        QSignalSpy entered(model, &HomeShellModel::sectionEntered);
        QCOMPARE(workspaceName(), QStringLiteral("chatsWorkspace"));
        // A QPointer turns null when its object is destroyed, which lets the check after the
        // switch tell a destroyed workspace from a hidden one.
        QPointer<QQuickItem> chats = f->item(QStringLiteral("chatsWorkspace"));

        // A baseline, because friends requests made before the click must not count.
        const int friendsBefore = f->server.count(QStringLiteral("GET"), QStringLiteral("/api/v1/friends"));
        f->click(f->item(QStringLiteral("rail_contacts")));
        QTRY_COMPARE(nav()->section(), DeskSection::contacts);
        QCOMPARE(workspaceName(), QStringLiteral("contactsWorkspace"));
        QCOMPARE(entered.count(), 1);
        // Entering the contacts refreshes the friends.
        QTRY_COMPARE(
            f->server.count(QStringLiteral("GET"), QStringLiteral("/api/v1/friends")), friendsBefore + 1);
        QCOMPARE(entered.at(0).at(0).value<DeskSection::Value>(), DeskSection::contacts);
        QVERIFY(!chats);

        // The current section again: nothing at all, no refresh either.
        f->click(f->item(QStringLiteral("rail_contacts")));
        // Polling cannot prove that nothing happens, since it would pass at once. A fixed wait
        // gives an unwanted entry or request time to show up.
        QTest::qWait(100);
        QCOMPARE(entered.count(), 1);
        QCOMPARE(
            f->server.count(QStringLiteral("GET"), QStringLiteral("/api/v1/friends")), friendsBefore + 1);

        const int walletBefore = f->server.count(QStringLiteral("GET"), QStringLiteral("/api/v1/wallet"));
        f->click(f->item(QStringLiteral("rail_account")));
        QTRY_COMPARE(nav()->section(), DeskSection::account);
        QCOMPARE(entered.count(), 2);
        // Entering the account section refreshes the wallet.
        QTRY_COMPARE(f->server.count(QStringLiteral("GET"), QStringLiteral("/api/v1/wallet")), walletBefore + 1);
        f->click(f->item(QStringLiteral("rail_chats")));
        QTRY_COMPARE(workspaceName(), QStringLiteral("chatsWorkspace"));
        // Back in its section, the workspace is a new one.
        QVERIFY(f->item(QStringLiteral("chatsWorkspace")) != chats);
        // Contacts, account and chats make three entries; the repeated click on contacts added
        // none.
        QCOMPARE(entered.count(), 3);
    }

    // Entering the moments clears the badge at once, before the server is told, then fetches the feed.
    void enteringMomentsMarksReadThenRefreshes()
    {
        ImProvider &im = f->im();
        sessionOf(im).moments.momentsUnread = 4;
        // With this request left unanswered, the count of 0 checked below cannot come from a
        // server reply.
        f->server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/moments/read"), FakeReply::noAnswer());
        // The feed still reports 4 unread, so a refresh that simply copied the server's number
        // would bring the badge back.
        f->server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/moments"),
            FakeReply::ok(QJsonObject{{QStringLiteral("list"), QJsonArray{}}, {QStringLiteral("unread_count"), 4}}));
        const int feedBefore = f->server.count(QStringLiteral("GET"), QStringLiteral("/api/v1/moments"));
        f->click(f->item(QStringLiteral("rail_moments")));
        QTRY_COMPARE(nav()->section(), DeskSection::moments);
        // Compared without a retry, because the count has to be 0 as soon as the section has
        // changed.
        QCOMPARE(sessionOf(im).moments.momentsUnread, 0);
        QTRY_COMPARE(f->server.count(QStringLiteral("GET"), QStringLiteral("/api/v1/moments")), feedBefore + 1);
        // The two requests travel on separate connections, so the server may log them in either order.
        QTRY_COMPARE(f->server.count(QStringLiteral("POST"), QStringLiteral("/api/v1/moments/read")), 1);
        // On screen, the refreshed count stays cleared whatever the server counted.
        QTest::qWait(50);
        // The request counts above show that the server was asked, not that its reply was handled.
        // The short wait before this line leaves time for the reply with its 4 to arrive.
        QCOMPARE(sessionOf(im).moments.momentsUnread, 0);
    }

    // The provider is checked directly after each navigation call, with no event loop in between,
    // so the view state has to be passed on synchronously.
    void providerLearnsWhatIsOnScreen()
    {
        ImProvider &im = f->im();
        DesktopNav *n = nav();
        n->select(DeskSection::contacts);
        QCOMPARE(keptOf(im).viewingChatId, std::nullopt);
        // Opening a conversation from another section makes it the conversation on screen.
        n->showChat(QStringLiteral("c1"));
        QCOMPARE(n->section(), DeskSection::chats);
        QCOMPARE(keptOf(im).viewingChatId, std::optional(QStringLiteral("c1")));
        QVERIFY(!sessionOf(im).moments.viewingMoments);

        n->select(DeskSection::moments);
        QCOMPARE(keptOf(im).viewingChatId, std::nullopt);
        QVERIFY(sessionOf(im).moments.viewingMoments);
        // The open conversation outlives a visit to another section: c1 was off screen during the
        // moments and is reported as viewed again on return.
        n->select(DeskSection::chats);
        QCOMPARE(keptOf(im).viewingChatId, std::optional(QStringLiteral("c1")));
        QVERIFY(!sessionOf(im).moments.viewingMoments);
        n->clearChatIf(QStringLiteral("c1"));
        QCOMPARE(keptOf(im).viewingChatId, std::nullopt);
    }

    // The banner stands in the column above the workspace, which gives it room while it shows and has
    // the whole column back without notices.
    void bannerStandsAboveTheWorkspace()
    {
        ImProvider &im = f->im();
        QQuickItem *workspace = f->item(QStringLiteral("workspace"));
        // The parent's height is the full room that the banner and the workspace share.
        const qreal column = workspace->parentItem()->height();
        QCOMPARE(workspace->y(), 0.0);
        QCOMPARE(workspace->height(), column);
        sessionOf(im).chats.incomingNoticeList
            = {{QStringLiteral("m2"), QStringLiteral("c2"), QStringLiteral("小红"), QStringLiteral("在吗")}};
        im._notify();
        QTRY_VERIFY(f->item(QStringLiteral("noticeRow0")));
        QQuickItem *banner = f->item(QStringLiteral("incomingChatBanner"));
        // The workspace starts 4 below the banner and gives up exactly that room. If the banner
        // ended at 80, the workspace would start at 84 and be 84 shorter than the column.
        QTRY_COMPARE(workspace->y(), banner->y() + banner->height() + 4);
        // Without this check a banner of no height could satisfy the position above.
        QVERIFY(banner->height() > 0);
        QCOMPARE(workspace->height(), column - workspace->y());
        QCOMPARE(banner->width(), workspace->width() - 24);

        // No _notify() is needed here, as the provider's own method makes the screen follow.
        im.dismissIncomingNotice(QStringLiteral("m2"));
        QTRY_COMPARE(workspace->y(), 0.0);
        QCOMPARE(workspace->height(), column);
    }

    // One row per notice, newest first, also several of one conversation; closing one leaves the
    // others, and a tap opens the notice's conversation.
    void bannerShowsEachNotice()
    {
        ImProvider &im = f->im();
        // Starting in the calls keeps c1 and c2 off screen, and the tap on a notice later has to
        // change the section as well.
        nav()->select(DeskSection::calls);
        sessionOf(im).chats.incomingNoticeList
            = {{QStringLiteral("m3"), QStringLiteral("c2"), QStringLiteral("小红"), QStringLiteral("三")},
                {QStringLiteral("m2"), QStringLiteral("c2"), QStringLiteral("小红"), QStringLiteral("二")},
                {QStringLiteral("m1"), QStringLiteral("c1"), QStringLiteral("小明"), QStringLiteral("一")}};
        im._notify();
        // Row 2 is the last of three, so once it exists the previews can be read.
        QTRY_VERIFY(f->item(QStringLiteral("noticeRow2")));
        const auto preview = [&](int row) {
            QQuickItem *item = f->item(QStringLiteral("noticeRow%1").arg(row));
            return item ? ShellFixture::inside(item, QStringLiteral("noticePreview"))->property("text").toString()
                        : QString();
        };
        QCOMPARE(preview(0), QStringLiteral("三"));
        QCOMPARE(preview(1), QStringLiteral("二"));
        QCOMPARE(preview(2), QStringLiteral("一"));

        // Closes m2 in the middle. Rows are numbered by position, so m1 moves up from row 2 to row
        // 1 and noticeRow2 disappears.
        f->click(ShellFixture::inside(f->item(QStringLiteral("noticeRow1")), QStringLiteral("noticeClose")));
        QTRY_VERIFY(!f->item(QStringLiteral("noticeRow2")));
        QCOMPARE(preview(0), QStringLiteral("三"));
        QCOMPARE(preview(1), QStringLiteral("一"));
        QCOMPARE(sessionOf(im).chats.incomingNoticeList.size(), 2);

        // Row 1 now holds m1, which belongs to c1.
        f->click(ShellFixture::inside(f->item(QStringLiteral("noticeRow1")), QStringLiteral("noticeTitle")));
        QTRY_COMPARE(nav()->section(), DeskSection::chats);
        QCOMPARE(nav()->openChatId(), std::optional(QStringLiteral("c1")));
        // The conversation on screen takes its notices away; the other's stays.
        QCOMPARE(keptOf(im).viewingChatId, std::optional(QStringLiteral("c1")));
        QCOMPARE(sessionOf(im).chats.incomingNoticeList.size(), 1);
        QCOMPARE(sessionOf(im).chats.incomingNoticeList.first().messageId, QStringLiteral("m3"));
    }

    void sameUserReturnsWhereTheyWere()
    {
        // The navigation object is kept across both sign-outs, while shellModel() is looked up
        // afresh after signing in again because the sign-in page took the shell's place.
        DesktopNav *n = nav();
        n->showChat(QStringLiteral("c1"));
        n->select(DeskSection::calls);
        f->im().logout();
        QTRY_VERIFY(f->item(QStringLiteral("authPage")));

        QVERIFY(f->signIn(QStringLiteral("7")));
        QTRY_VERIFY(shellModel() && shellModel()->lastSection().has_value());
        // Both the section and the open conversation survive a sign-out when the same user comes
        // back.
        QCOMPARE(n->section(), DeskSection::calls);
        QCOMPARE(n->openChatId(), std::optional(QStringLiteral("c1")));
        QCOMPARE(workspaceName(), QStringLiteral("callsWorkspace"));
        // The section's entering action runs again for the new main window.
        QCOMPARE(shellModel()->lastSection(), std::optional(DeskSection::calls));

        f->im().logout();
        QTRY_VERIFY(f->item(QStringLiteral("authPage")));
        QVERIFY(f->signIn(QStringLiteral("8")));
        // Waiting for the new user id matters, because a different user has to start in the chats
        // with no open conversation instead of inheriting the state of user 7.
        QTRY_COMPARE(n->boundUserId(), std::optional(QStringLiteral("8")));
        QCOMPARE(n->section(), DeskSection::chats);
        QCOMPARE(n->openChatId(), std::nullopt);
        QTRY_COMPARE(workspaceName(), QStringLiteral("chatsWorkspace"));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TstHomeShell)
#include "tst_home_shell.moc"
