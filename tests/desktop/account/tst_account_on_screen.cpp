// The account section in a real window: every popup and sheet of the section and its pages opens inside
// the window at the size of its content, closes with Escape, and does both again the second time; every
// page opens twice in the hosted panel, also in a small window. With TAVRO_SHOT_DIR set, pictures of the
// section, each page and each popup are written there, light and dark, for looking at them.
#include "desktop/account/account_fixture.h"
#include "mobile/core/io/chat_history_store.h"
#include "support/fake_backend_wallet.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

TAVRO_IMPORT_QML_MODULES()

namespace {

// How a case reaches its popup: the section's row that opens the page (empty: the popup is the
// section's own), the button on that page, and the popup's name.
struct PopupCase {
    // Fill row and page together or leave both empty: row decides whether a page is opened first,
    // page whether that page must still be there after Escape.
    QString row;
    QString page;
    QString button;
    QString popup;
};

} // namespace

// QFETCH and addColumn carry the struct as a meta type, which needs this declaration. It stands
// after the unnamed namespace because the macro specialises a Qt template and has to be used at
// global scope.
Q_DECLARE_METATYPE(PopupCase)

class TstAccountOnScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountFixture> f;
    QTemporaryDir dir;

    QQuickWindow *window() const { return f->shell->window(); }
    // Starts at 0,0 because it is compared with rectangles mapped to the scene, whose origin is
    // the window's top left corner, not the screen's.
    QRectF windowRect() const { return {QPointF(0, 0), window()->size()}; }

    QObject *popup(const QString &name) const { return shownPopup(window(), name); }
    bool waitOpened(const QString &name) const { return waitPopupOpened(window(), name); }
    // Where a popup's frame stands in the window.
    static QRectF frameOf(QObject *p)
    {
        // A popup is no item itself, so its place is read from the parent of its content item,
        // which also takes in the padding. Without a content item the result is an empty
        // rectangle, which the size check in popupsOpenOnScreenEveryTime() rejects.
        auto *content = p->property("contentItem").value<QQuickItem *>();
        QQuickItem *frame = content ? content->parentItem() : nullptr;
        return frame ? frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height())) : QRectF();
    }
    // The key goes to the window, not to a chosen item, so what Escape closes depends on what has
    // the focus at that moment.
    void key(Qt::Key k) const { QTest::keyClick(window(), k); }
    bool settle() const { return settleWindow(window()); }
    // Scrolls the column that holds the item until the item shows, as a user would with the wheel.
    void reveal(const QString &name) const
    {
        // A failed check here only leaves this helper: the case is marked as failed, but the
        // caller runs on to its next line.
        QQuickItem *target = f->item(name);
        QVERIFY2(target, qPrintable(name));
        // Only the nearest Flickable above the item is scrolled, then the walk ends. With none
        // above it nothing moves. Going by the class name avoids Qt's private headers and covers
        // derived views too.
        for (QQuickItem *up = target->parentItem(); up; up = up->parentItem()) {
            if (!up->inherits("QQuickFlickable"))
                continue;
            auto *content = up->property("contentItem").value<QQuickItem *>();
            // Measured in the content, not in the window, so that it can be compared with
            // contentY.
            const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
            // The furthest the content may scroll; never below zero, since std::clamp needs its
            // lower bound not above its upper. With content 1000 high in a view of 600, most is
            // 400: an item at 900 asks for 884, gets 400 and shows at 500 in the view.
            const qreal most = std::max(0.0, up->property("contentHeight").toReal() - up->height());
            if (top < up->property("contentY").toReal()
                || top + target->height() > up->property("contentY").toReal() + up->height())
                up->setProperty("contentY", std::clamp(top - 16, 0.0, most));
            return;
        }
    }
    // Returns false instead of checking by itself, so that the caller's QVERIFY ends the case and
    // can name the round. The row is scrolled into view first, because a click on a row outside
    // the visible part would miss it.
    bool openPage(const QString &row, const QString &page)
    {
        reveal(row);
        f->click(row);
        if (!QTest::qWaitFor([&] { return f->item(page) != nullptr; }, 5000))
            return false;
        QTest::qWait(250); // the panel's opening transition
        return settle();
    }
    // Sends a single Escape, so popups have to be closed before: an open one would take the key
    // and the panel would stay until the wait runs out.
    bool closePanel()
    {
        key(Qt::Key_Escape);
        return QTest::qWaitFor([this] { return f->item(u"panelNavigator"_s) == nullptr; }, 5000);
    }
    // Writes the theme straight into the kept settings, so the notification has to be sent by hand
    // for the window to hear of it. The wait keeps a following picture from showing the old theme.
    void setDark(bool dark)
    {
        keptOf(f->im()).settings.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
        f->im()._notify(ChangeSet::settings);
        QTRY_COMPARE(window()->property("dark").toBool(), dark);
    }
    // Returns before the wait when no directory is set, so ordinary runs lose no time here. The
    // directory must exist already: saving does not create it, and the failed save fails the
    // check.
    void shot(const QString &name) const
    {
        const QString out = qEnvironmentVariable("TAVRO_SHOT_DIR");
        if (out.isEmpty())
            return;
        QTest::qWait(350); // transitions and pictures
        QVERIFY(window()->grabWindow().save(out + u'/' + name + u".png"_s));
    }
    // Something true to show: history in the wallet, cached conversations, a blocked account.
    void seed()
    {
        FakeMoney &money = f->backend->money();
        money.setBalance(f->me, 1288.5);
        const QStringList titles{u"充值"_s, u"红包"_s, u"提现到支付宝"_s, u"转账"_s};
        for (int i = 0; i < 10; ++i) {
            // Even entries bring in 88.8, odd ones take out 20 times their index: entry 3 is -60
            // and entry 9 is -180. Entries 0, 3, 6 and 9 have no second text, so rows with and
            // without it both appear, one minute apart.
            money.addTransaction(f->me, i % 2 ? -20.0 * i : 88.8, titles.at(i % titles.size()),
                i % 3 ? u"来自 李四"_s : QString(), QDateTime(QDate(2026, 5, 1), QTime(8, i), Qt::LocalTime));
        }
        // Entering the section again fetches the wallet, as the shell does.
        f->nav()->select(DeskSection::chats);
        // The old workspace has to be gone first; otherwise the check after selecting the section
        // again could pass on the one that is just leaving.
        QTRY_VERIFY(!f->item(u"accountWorkspace"_s));
        f->nav()->select(DeskSection::account);
        QTRY_VERIFY(f->item(u"accountWorkspace"_s));
        // Ends only when all ten entries have arrived, so no case starts while the wallet is still
        // loading.
        QTRY_COMPARE(sessionOf(f->im()).wallet.transactionList.size(), 10);
        Message m;
        m.id = u"m1"_s;
        m.senderId = f->me;
        m.content = u"缓存的消息"_s;
        m.createdAt = QDateTime::currentDateTime();
        // Saved under two conversation ids, so that the storage page has something to clear; its
        // button stays disabled without a cache.
        ChatHistoryStore::save(f->me, u"c1"_s, {m});
        ChatHistoryStore::save(f->me, u"c2"_s, {m});
        const QString pest = f->backend->addUser(
            {.nickname = u"推广小号"_s, .username = u"promo"_s, .imNumber = u"10000099"_s});
        f->backend->blockUser(f->me, pest);
        f->backend->setHelpPage(FakeBackend::kDemoHelpTitle, FakeBackend::demoHelpContent());
    }

private slots:
    void init()
    {
        // Runs before each row of a data-driven case as well, so no row sees the window, the
        // settings or the backend of the row before it.
        f = std::make_unique<AccountFixture>();
        QVERIFY(f->start({.nickname = u"陈晓明"_s,
            .username = u"demo"_s,
            .phone = u"13800138000"_s,
            .imNumber = u"10000001"_s,
            .bio = u"热爱摄影，喜欢旅行"_s}));
        window()->resize(1100, 760);
        window()->requestActivate();
        // Key presses and focus need an active window, and activation is only a request to the
        // window system, so it is awaited before anything is clicked.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        seed();
    }
    // init() builds the new fixture before the assignment would drop the old one, so without this
    // reset two fixtures would exist side by side for a while.
    void cleanup() { f.reset(); }

    void popupsOpenOnScreenEveryTime_data()
    {
        // The first two rows belong to the section itself and have neither row nor page; the other
        // two go through a page.
        QTest::addColumn<PopupCase>("way");
        QTest::newRow("theme choice") << PopupCase{{}, {}, u"settingsTheme"_s, u"themeDialog"_s};
        QTest::newRow("sign-out question") << PopupCase{{}, {}, u"settingsSignOut"_s, u"signOutQuestion"_s};
        QTest::newRow("avatar options") << PopupCase{
            u"settingsEditProfile"_s, u"editProfileScreen"_s, u"editProfilePreview"_s, u"avatarOptions"_s};
        QTest::newRow("clearing question")
            << PopupCase{u"settingsStorage"_s, u"storageScreen"_s, u"storageClear"_s, u"storageQuestion"_s};
    }
    void popupsOpenOnScreenEveryTime()
    {
        QFETCH(PopupCase, way);
        if (!way.row.isEmpty())
            QVERIFY(openPage(way.row, way.page));
        for (int round = 1; round <= 2; ++round) {
            // The button is looked up by name in each round and must be enabled too: the storage
            // page's button becomes so only when its page has found cached conversations.
            QTRY_VERIFY(f->item(way.button) && f->item(way.button)->isEnabled());
            reveal(way.button);
            f->click(way.button);
            QVERIFY2(waitOpened(way.popup), qPrintable(u"round %1: not opened"_s.arg(round)));
            QObject *p = popup(way.popup);
            auto *content = p->property("contentItem").value<QQuickItem *>();
            QVERIFY(content);
            const QRectF shown = frameOf(p);
            const QString where = u"round %1: %2,%3 %4x%5"_s.arg(round)
                                      .arg(shown.x())
                                      .arg(shown.y())
                                      .arg(shown.width())
                                      .arg(shown.height());
            // Catches a popup that counts as opened but has collapsed to nothing, and the empty
            // rectangle frameOf() gives when there is no frame.
            QVERIFY2(shown.width() >= 200 && shown.height() >= 80, qPrintable(where));
            // Content lower than its implicit height has been squeezed or cut off; one pixel is
            // allowed for rounding.
            QVERIFY2(content->height() >= content->implicitHeight() - 1, qPrintable(where));
            // The window is widened by a pixel on each side for rounding: in a window 1100 wide a
            // right edge at 1100.6 passes and one at 1101.5 fails.
            QVERIFY2(windowRect().adjusted(-1, -1, 1, 1).contains(shown), qPrintable(where));
            // The second round would write over the same file name.
            if (round == 1)
                shot(u"popup_"_s + way.popup);
            key(Qt::Key_Escape);
            QTRY_VERIFY2(!popup(way.popup), qPrintable(u"round %1: did not close"_s.arg(round)));
            // Escape closed the popup only: the page it stood on is still there.
            if (!way.page.isEmpty())
                QVERIFY(f->item(way.page));
            // Matters most for the sign-out question: Escape has to count as a refusal, not as
            // consent.
            QVERIFY(f->im().signedIn());
        }
    }

    // Every page opens in the panel, closes with Escape and opens again, in a full and a small window.
    void pagesOpenTwice_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        QTest::newRow("profile") << u"accountProfileHeader"_s << u"profileScreen"_s;
        QTest::newRow("editing") << u"settingsEditProfile"_s << u"editProfileScreen"_s;
        QTest::newRow("password") << u"settingsPassword"_s << u"changePasswordScreen"_s;
        QTest::newRow("blocked users") << u"settingsBlocked"_s << u"blockedUsersScreen"_s;
        QTest::newRow("storage") << u"settingsStorage"_s << u"storageScreen"_s;
        QTest::newRow("help") << u"settingsHelp"_s << u"helpScreen"_s;
        QTest::newRow("about") << u"settingsAbout"_s << u"aboutScreen"_s;
    }
    void pagesOpenTwice()
    {
        QFETCH(QString, row);
        QFETCH(QString, page);
        for (const QSize size : {QSize(1100, 760), QSize(960, 640)}) {
            window()->resize(size);
            // The window system may apply a new size later, so the bounds are compared only after
            // the window reports it.
            QTRY_COMPARE(window()->size(), size);
            for (int round = 1; round <= 2; ++round) {
                QVERIFY2(openPage(row, page), qPrintable(u"round %1"_s.arg(round)));
                // Looked up again in each round, since closing the panel takes the page away and a
                // pointer from the round before could dangle.
                QQuickItem *shown = f->item(page);
                const QRectF rect = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
                QVERIFY2(windowRect().adjusted(-1, -1, 1, 1).contains(rect),
                    qPrintable(u"%1x%2 round %3"_s.arg(size.width()).arg(size.height()).arg(round)));
                QVERIFY(closePanel());
            }
        }
    }

    // Not a check: the pictures to look at, written only with TAVRO_SHOT_DIR set.
    void pictures()
    {
        if (qEnvironmentVariable("TAVRO_SHOT_DIR").isEmpty())
            QSKIP("TAVRO_SHOT_DIR not set");
        const QList<std::pair<QString, QString>> pages{{u"accountProfileHeader"_s, u"profileScreen"_s},
            {u"settingsEditProfile"_s, u"editProfileScreen"_s},
            {u"settingsPassword"_s, u"changePasswordScreen"_s},
            {u"settingsBlocked"_s, u"blockedUsersScreen"_s}, {u"settingsStorage"_s, u"storageScreen"_s},
            {u"settingsHelp"_s, u"helpScreen"_s}, {u"settingsAbout"_s, u"aboutScreen"_s}};
        // Both themes run in one window, so each pass has to close what it opened, or the next
        // pass would click on a covered section.
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? u"_dark"_s : u"_light"_s;
            setDark(dark);
            shot(u"section"_s + suffix);
            for (const auto &[row, page] : pages) {
                QVERIFY(openPage(row, page));
                shot(page + suffix);
                QVERIFY(closePanel());
            }
            f->click(u"settingsTheme"_s);
            QVERIFY(waitOpened(u"themeDialog"_s));
            shot(u"themeDialog"_s + suffix);
            key(Qt::Key_Escape);
            QTRY_VERIFY(!popup(u"themeDialog"_s));
            reveal(u"settingsSignOut"_s);
            f->click(u"settingsSignOut"_s);
            QVERIFY(waitOpened(u"signOutQuestion"_s));
            shot(u"signOut"_s + suffix);
            key(Qt::Key_Escape);
            QTRY_VERIFY(!popup(u"signOutQuestion"_s));
            QVERIFY(openPage(u"settingsEditProfile"_s, u"editProfileScreen"_s));
            f->click(u"editProfilePreview"_s);
            QVERIFY(waitOpened(u"avatarOptions"_s));
            shot(u"avatarOptions"_s + suffix);
            key(Qt::Key_Escape);
            QTRY_VERIFY(!popup(u"avatarOptions"_s));
            for (const QString &field : {u"editProfileNickname"_s, u"editProfilePhone"_s}) {
                QQuickItem *input = f->inside(field, u"formFieldInput"_s);
                QVERIFY(input);
                // Setting the text from code is no user edit, so the field's textEdited is invoked
                // by hand afterwards. Nickname and phone are both emptied to bring up their errors
                // in one picture.
                input->setProperty("text", QString());
                QMetaObject::invokeMethod(f->item(field), "textEdited");
            }
            reveal(u"editProfileSave"_s);
            f->click(u"editProfileSave"_s);
            // The double negation holds once the nickname's error line exists, so this waits for
            // the errors before the picture is taken.
            QTRY_VERIFY(!f->inside(u"editProfileNickname"_s, u"formFieldError"_s) == false);
            shot(u"editProfileErrors"_s + suffix);
            QVERIFY(closePanel());
            QVERIFY(openPage(u"settingsStorage"_s, u"storageScreen"_s));
            QTRY_VERIFY(f->item(u"storageClear"_s)->isEnabled());
            f->click(u"storageClear"_s);
            QVERIFY(waitOpened(u"storageQuestion"_s));
            shot(u"storageQuestion"_s + suffix);
            key(Qt::Key_Escape);
            QTRY_VERIFY(!popup(u"storageQuestion"_s));
            QVERIFY(closePanel());
        }
        // The picker's two ways in this window: no camera, and the system's file dialog.
        QVERIFY(openPage(u"settingsEditProfile"_s, u"editProfileScreen"_s));
        f->click(u"editProfilePreview"_s);
        QVERIFY(waitOpened(u"avatarOptions"_s));
        // Opened is not yet at rest: the pause lets the sheet stop moving, so that the click lands
        // on the entry.
        QTest::qWait(250);
        f->click(u"pictureFromCamera"_s);
        QTRY_VERIFY(!f->pageSnack().isEmpty());
        shot(u"avatarNoCamera"_s);
        // The sheet must have left before the preview is clicked again, as it would take the click
        // itself.
        QTRY_VERIFY(!popup(u"avatarOptions"_s));
        f->click(u"editProfilePreview"_s);
        QVERIFY(waitOpened(u"avatarOptions"_s));
        QTest::qWait(250);
        f->click(u"pictureFromAlbum"_s);
        // No item of the window tells when the dialog is up, so a fixed time has to do.
        QTest::qWait(800);
        shot(u"avatarFileDialog"_s);
        key(Qt::Key_Escape);
        QTest::qWait(300);
        // Escape may have gone to the dialog or to the panel, so the panel is closed only if it is
        // still there.
        if (f->item(u"panelNavigator"_s))
            QVERIFY(closePanel());
        // A slow server: the pages wait with their progress indicator.
        f->shell->server.on(u"GET"_s, u"/api/v1/pages/help"_s,
            FakeReply::ok(QJsonObject{{u"title"_s, u"帮助"_s}}).after(std::chrono::milliseconds(3000)));
        // The reply takes 3000 ms, while the fixed waits of openPage() and shot() add up to 600
        // ms, so the picture falls into the loading time. The slow reply stays registered, but no
        // later step opens the help page.
        QVERIFY(openPage(u"settingsHelp"_s, u"helpScreen"_s));
        shot(u"helpLoading"_s);
        QVERIFY(closePanel());

        // The loop ended in dark, and the pictures of the small window are taken in light.
        setDark(false);
        window()->resize(960, 640);
        QTRY_COMPARE(window()->size(), QSize(960, 640));
        shot(u"section_small"_s);
        QVERIFY(openPage(u"settingsEditProfile"_s, u"editProfileScreen"_s));
        shot(u"editProfileScreen_small"_s);
        QVERIFY(closePanel());
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// after it, or the program would not link.
QTEST_MAIN(TstAccountOnScreen)
#include "tst_account_on_screen.moc"
