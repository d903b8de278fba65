// Sizes, lines and placements read off the real window (Xvfb, the default scene graph) as a user sees
// them, in the light and the dark theme: what Material's controls add around a background, lines too
// thin to be drawn, and layouts that move or cut what they should leave alone. With TAVRO_SHOT_DIR set,
// a picture of every case is written there, light and dark.
#include "desktop/account/account_fixture.h"
#include "mobile/models/clock.h"
#include "mobile/screens/call/voice_call_screen_model.h"
#include "mobile/widgets/page_directory.h"
#include "mobile/widgets/text_runs.h"
#include "support/fake_backend_wallet.h"

#include <QImage>
#include <QQmlExpression>
#include <QQuickTextDocument>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

TAVRO_IMPORT_QML_MODULES()

namespace {

// Where a case's control is: the page (or section) that shows it and how it is reached.
enum class Where {
    // Each value has its branch in reach(), whose switch has no default. A value added without a
    // branch would open nothing and go straight to waiting for the control on whatever the window
    // shows.
    groupInfo,
    editProfile,
    password,
    account,
    profile,
    contactPane,
    qrPage,
    withdrawQuestion,
    unbindQuestion,
    addFriend,
};

// Sums the differences of the three channels, so the result runs from 0 to 765; alpha is left out.
// #3390EC against #E85D4C gives 181 + 51 + 160 = 392. The tests take less than 12 as the same
// colour, less than 40 as close to it, and more than 40 or 60 as something drawn.
int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

// Lets a Where travel through the QVariant columns of the test tables, for addColumn() and QFETCH.
// The macro specialises a template, so it stands at global scope, outside the unnamed namespace,
// and before the first use in the class.
Q_DECLARE_METATYPE(Where)

class TstLayoutOnScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountFixture> f;

    // The helpers work on the fixture that init() makes and cleanup() destroys, so neither this
    // pointer nor an item found through f may be kept from one test to the next. A test usually
    // seeds the fake backend, has f->im() fetch the data, opens a page with reach(), host() or
    // section(), then reads items or grabbed pixels.
    QQuickWindow *window() const { return f->shell->window(); }
    // Money put in here sits in the backend alone; the tests follow it with refreshWallet() before
    // they look for it on a page.
    FakeMoney &bank() { return f->backend->money(); }

    // Needs a started fixture. A QTRY_COMPARE that fails here returns from this helper only, so
    // the calling test has the failure recorded but still runs its next steps.
    void setDark(bool dark)
    {
        // The mode is written straight into the kept settings, which tells nobody by itself; the
        // _notify() after it announces the change, and the window's own "dark" property then shows
        // that it has arrived.
        keptOf(f->im()).settings.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
        f->im()._notify(ChangeSet::settings);
        QTRY_COMPARE(window()->property("dark").toBool(), dark);
        QTest::qWait(150); // the frame in the new colours
    }
    // Takes the bare property name: "divider" is evaluated as AppTheme.divider. The answer belongs
    // to the theme of the moment, so the tests ask again after every setDark() instead of keeping
    // a colour across both.
    QColor themeColor(const char *name) const
    {
        // AppTheme is a singleton; the window reaches it through a QML expression.
        QQmlExpression expression(qmlContext(window()), window(), u"AppTheme."_s + QString::fromLatin1(name));
        // An expression that fails to evaluate gives an invalid QColor, whose red, green and blue
        // all read 0.
        return expression.evaluate().value<QColor>();
    }
    // The image is in device pixels, while the tests index it with scene coordinates. The two
    // agree only at a device pixel ratio of 1.
    QImage grab() const { return window()->grabWindow(); }
    // Grows the item's rectangle outwards to whole pixels. An item from y 10.5 to 58.5, 48 high,
    // becomes top 10 and height 49, so the result can be a pixel larger than the item.
    static QRect sceneRect(QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    }
    void shot(const QString &name, bool dark) const
    {
        // Without the variable nothing is grabbed or saved. The directory has to exist already,
        // since QImage::save() creates none, and a picture that cannot be written fails the test.
        const QString dir = qEnvironmentVariable("TAVRO_SHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(grab().save(dir + u'/' + name + (dark ? u"_dark.png"_s : u"_light.png"_s)));
    }

    // Opens a page of the library in the window's hosted panel, as the sections do.
    QQuickItem *host(const QString &page, const QVariantMap &properties, const QString &objectName)
    {
        // Null from here on means that the page could not be shown: no dialog host, or no item
        // called objectName within five seconds.
        QObject *dialogs = f->shell->item(u"dialogHost"_s, false);
        if (!dialogs)
            return nullptr;
        // The page goes by its name in the library, such as "WalletScreen"; PageDirectory turns
        // that into the URL the dialog host loads.
        const QUrl url = PageDirectory().find(page);
        QVariant panel;
        // A function written in QML takes and returns QVariant, so each argument is wrapped as
        // one. The returned panel is not used: the page is recognised by its object name, which
        // also covers a page that appears a little later.
        QMetaObject::invokeMethod(dialogs, "openMobilePage", Q_RETURN_ARG(QVariant, panel),
            Q_ARG(QVariant, url), Q_ARG(QVariant, properties), Q_ARG(QVariant, QVariant()));
        if (!QTest::qWaitFor([&] { return f->item(objectName) != nullptr; }, 5000))
            return nullptr;
        QTest::qWait(300); // the panel's opening transition
        settleWindow(window());
        // Looked up afresh after the transition, not kept from the wait above, so the pointer is
        // to the item that is there now.
        return f->item(objectName);
    }
    bool closePanels()
    {
        for (int i = 0; i < 4 && f->item(u"panelNavigator"_s); ++i) {
            QTest::keyClick(window(), Qt::Key_Escape);
            QTest::qWait(300);
        }
        return QTest::qWaitFor([this] { return !f->item(u"panelNavigator"_s); }, 5000);
    }
    // Selects a section of the navigation and tells whether the named item turned up within five
    // seconds. The short wait after it comes on failure too.
    bool section(DeskSection::Value s, const QString &objectName)
    {
        f->nav()->select(s);
        const bool shown = QTest::qWaitFor([&] { return f->item(objectName) != nullptr; }, 5000);
        QTest::qWait(150);
        return shown;
    }
    void tap(QQuickItem *item) const { f->shell->click(item); }
    // Scrolls the page that holds the item until all of it shows, as a user would.
    static void reveal(QQuickItem *target)
    {
        // Climbs from the target's parent to the nearest flickable and scrolls that one only; an
        // outer flickable stays where it is. A null target or one outside any flickable changes
        // nothing.
        for (QQuickItem *up = target ? target->parentItem() : nullptr; up; up = up->parentItem()) {
            // inherits() goes by the C++ class, so a ListView or GridView, both built on
            // QQuickFlickable, counts as well.
            if (!up->inherits("QQuickFlickable"))
                continue;
            auto *content = up->property("contentItem").value<QQuickItem *>();
            // Measured in the content item, so the value is the same however far the page is
            // scrolled already.
            const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
            // Content shorter than the view would give a negative limit; raising it to 0 keeps the
            // bounds of the clamp below in order.
            const qreal most = std::max(0.0, up->property("contentHeight").toReal() - up->height());
            // Puts the item's lower edge 24 above the view's. With top 900, height 48 and a view
            // of 600 that is 900 + 48 + 24 - 600 = 372. Content 960 high allows 360 at most, so
            // the gap shrinks to 12, and an item near the top gives a negative number, which
            // becomes 0.
            up->setProperty("contentY", std::clamp(top + target->height() + 24 - up->height(), 0.0, most));
            QTest::qWait(50);
            return;
        }
    }
    QQuickItem *waitFor(const QString &name) const
    {
        // The outcome of the wait is dropped on purpose: the lookup after it gives the item, or
        // null on a timeout, and that is what callers test.
        static_cast<void>(QTest::qWaitFor([&] { return f->item(name) != nullptr; }, 5000));
        return f->item(name);
    }

    // Shows where the case's control is and returns the control.
    QQuickItem *reach(Where where, const QString &control)
    {
        // Some branches return null as soon as a step fails. Others ignore the result of host()
        // and leave it to the final waitFor(), which finds no control when the page did not open.
        switch (where) {
        case Where::groupInfo: {
            // The group needs members besides the test's own user, since the badges of remove mode
            // stand on members' cells.
            const QString a = f->backend->addUser({.nickname = u"林雨桐"_s, .username = u"lin"_s});
            const QString b = f->backend->addUser({.nickname = u"王浩然"_s, .username = u"wang"_s});
            const QString group = f->backend->createGroup(f->me, u"周末徒步"_s, {a, b});
            if (!QTest::qWaitFor([&] { return f->im().chatById(group).has_value(); }, 5000)) {
                // The group reaches the list with the next fetch.
                QCoro::waitFor(f->im().refreshConversations());
            }
            if (!host(u"GroupInfoScreen"_s, {{u"chatId"_s, group}}, u"groupInfo"_s))
                return nullptr;
            // The removal badges show in remove mode.
            tap(waitFor(u"cell_remove"_s));
            break;
        }
        case Where::editProfile:
            host(u"EditProfileScreen"_s, {}, u"editProfileScreen"_s);
            break;
        case Where::password:
            host(u"ChangePasswordScreen"_s, {}, u"changePasswordScreen"_s);
            break;
        // Nothing to open: the control is looked for in what the window shows after init().
        case Where::account:
            break;
        case Where::profile:
            host(u"ProfileScreen"_s, {}, u"profileScreen"_s);
            break;
        // The friendship is made in the backend first and fetched with refreshFriends() once the
        // section is up. The row's object name ends in the friend's id, so it can be waited for
        // and tapped to fill the pane.
        case Where::contactPane: {
            const QString pal = f->backend->addUser({.nickname = u"林雨桐"_s, .username = u"lin"_s});
            f->backend->makeFriends(f->me, pal);
            if (!section(DeskSection::contacts, u"contactsWorkspace"_s))
                return nullptr;
            QCoro::waitFor(f->im().refreshFriends());
            tap(waitFor(u"contactRow_"_s + pal));
            break;
        }
        case Where::qrPage:
            host(u"QrCodeScreen"_s, {}, u"qrCodeScreen"_s);
            break;
        case Where::withdrawQuestion: {
            // Balance and payout account are in place and fetched before the page opens; the
            // amount typed below, 100, stays under the balance of 500.
            bank().setBalance(f->me, 500);
            bank().addPayoutAccount(
                f->me, {.type = 1, .holderName = u"陈晓明"_s, .account = u"13800138000"_s});
            QCoro::waitFor(f->im().refreshWallet());
            if (!host(u"WithdrawScreen"_s, {}, u"withdrawScreen"_s))
                return nullptr;
            QQuickItem *input = f->inside(u"withdrawAmount"_s, u"formFieldInput"_s);
            if (!input)
                return nullptr;
            // Setting the text from code is not an edit by the user and raises no textEdited, so
            // the signal is sent by hand on the field around the input. Only then is the form
            // submitted, which brings up the question.
            input->setProperty("text", u"100"_s);
            QMetaObject::invokeMethod(f->item(u"withdrawAmount"_s), "textEdited");
            tap(f->item(u"withdrawSubmit"_s));
            QTest::qWait(300);
            break;
        }
        case Where::unbindQuestion: {
            // The id handed back by the backend is what opens the page on this very account; the
            // remove button then brings up the question that holds the control.
            const QString id = bank().addPayoutAccount(
                f->me, {.type = 1, .holderName = u"陈晓明"_s, .account = u"13800138000"_s});
            QCoro::waitFor(f->im().refreshWallet());
            if (!host(u"BindPayoutScreen"_s, {{u"accountId"_s, id}}, u"bindPayoutScreen"_s))
                return nullptr;
            tap(f->item(u"bindRemove"_s));
            QTest::qWait(300);
            break;
        }
        case Where::addFriend:
            host(u"AddFriendScreen"_s, {}, u"addFriendScreen"_s);
            break;
        }
        // Waits once more, because the control may belong to something the last tap only started
        // to open. Null covers a step that went wrong earlier as well.
        return waitFor(control);
    }

private slots:
    // Qt Test calls this before every test function and every row of its table, so each row starts
    // with a new backend, account and window and cannot see what another one seeded.
    void init()
    {
        f = std::make_unique<AccountFixture>();
        QVERIFY(f->start());
        // A fixed size keeps widths, wrapping and cutting the same from run to run. The window is
        // then made active because the key presses in the tests need its focus.
        window()->resize(1100, 760);
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }
    void cleanup()
    {
        // The fixture goes first, while the clock it ran with still stands. The clock is static
        // and would outlive it, so a time set during one test has to be cleared for the next.
        f.reset();
        Clock::setNow(std::nullopt);
    }

    // The drawn extent of a control: the dashed square of an action cell, the fill of a button.
    void drawnSizes_data()
    {
        QTest::addColumn<Where>("where");
        QTest::addColumn<QString>("control");
        // A width of 0 means that the width is not checked: such a button is as wide as its page
        // makes it, and only its height is compared.
        QTest::addColumn<QSize>("size");
        QTest::newRow("group add cell") << Where::groupInfo << u"cell_add"_s << QSize(56, 56);
        QTest::newRow("group remove cell") << Where::groupInfo << u"cell_remove"_s << QSize(56, 56);
        QTest::newRow("保存 of editing") << Where::editProfile << u"editProfileSave"_s << QSize(0, 48);
        QTest::newRow("确认修改") << Where::password << u"changePasswordSubmit"_s << QSize(0, 48);
    }
    void drawnSizes()
    {
        QFETCH(Where, where);
        QFETCH(QString, control);
        QFETCH(QSize, size);
        QQuickItem *item = reach(where, control);
        QVERIFY(item);
        // A grid cell is measured by its square, not by the name line below it.
        if (control.startsWith(u"cell_"_s))
            item = ShellFixture::inside(item, u"tap"_s);
        QVERIFY(item);
        // A control scrolled out of view would leave nothing of itself in the grabbed image to
        // measure.
        reveal(item);
        for (const bool dark : {false, true}) {
            setDark(dark);
            // Image and rectangle are both taken anew after the theme has changed, so that they
            // belong to the same frame.
            const QImage image = grab();
            const QRect r = sceneRect(item);
            // What differs from the colour just outside the control's left edge, in a band around it.
            const QColor outside = image.pixelColor(r.left() - 3, r.center().y());
            // Reaches 12 above and below the control, so a background drawn higher than the item
            // is noticed as well: a button 48 high is searched over 72 rows. The cut with the
            // image's own rectangle keeps pixelColor() inside the picture.
            const QRect band = r.adjusted(-2, -12, 2, 12).intersected(image.rect());
            QRect drawn;
            for (int y = band.top(); y <= band.bottom(); ++y) {
                // A button's middle holds its label; its background shows near the left end.
                const int from = size.width() > 0 ? band.left() : r.left() + 4;
                // A button is sampled in the five columns from 4 to 8 right of its left edge; a
                // cell is searched across the full band.
                const int to = size.width() > 0 ? band.right() : r.left() + 8;
                for (int x = from; x <= to; ++x) {
                    // Uniting the pixels gives the box around everything drawn, so the gaps in a
                    // dashed line do not matter. The limit of 60 passes over faint shades. If
                    // nothing differs, the box stays empty with height 0 and the check on the
                    // height fails.
                    if (distance(image.pixelColor(x, y), outside) > 60)
                        drawn |= QRect(x, y, 1, 1);
                }
            }
            const QString where = u"%1: drawn %2,%3 %4x%5 in %6,%7 %8x%9"_s.arg(dark ? u"dark"_s : u"light"_s)
                                      .arg(drawn.x())
                                      .arg(drawn.y())
                                      .arg(drawn.width())
                                      .arg(drawn.height())
                                      .arg(r.x())
                                      .arg(r.y())
                                      .arg(r.width())
                                      .arg(r.height());
            // One pixel either way is allowed for edges that fall between pixels.
            if (size.width() > 0)
                QVERIFY2(std::abs(drawn.width() - size.width()) <= 1, qPrintable(where));
            QVERIFY2(std::abs(drawn.height() - size.height()) <= 1, qPrintable(where));
            shot(QString::fromUtf8(QTest::currentDataTag()), dark);
        }
    }

    // A removal badge stands over the avatar's top right corner, 4 beyond it on both sides.
    void removalBadgeOverTheCorner()
    {
        // Called for its side effect: reach() taps the remove cell and so turns on the mode in
        // which the badges exist.
        QVERIFY(reach(Where::groupInfo, u"cell_remove"_s));
        QList<QQuickItem *> members;
        QmlWindow::collect(window()->contentItem(), u"member_"_s, members);
        QQuickItem *cell = nullptr;
        // Members without a badge are passed over; where several have one, the last is used.
        for (QQuickItem *m : std::as_const(members)) {
            if (ShellFixture::inside(m, u"removeBadge"_s))
                cell = m;
        }
        QVERIFY(cell);
        QQuickItem *face = ShellFixture::inside(cell, u"tap"_s);
        QQuickItem *avatar = face ? ShellFixture::inside(face, u"avatarFallback"_s) : nullptr;
        QQuickItem *badge = ShellFixture::inside(cell, u"removeBadge"_s);
        QVERIFY(avatar && badge);
        const QRectF a = avatar->mapRectToScene(QRectF(0, 0, avatar->width(), avatar->height()));
        const QRectF b = badge->mapRectToScene(QRectF(0, 0, badge->width(), badge->height()));
        // The size comes first, because the corner below is that of the avatar's item and would
        // mean little if the item were larger than the face.
        QCOMPARE(a.size(), QSizeF(56, 56));
        // With the avatar's right edge at 200 and its top at 100, the badge must end at 204 and
        // start at 96.
        QCOMPARE(b.right(), a.right() + 4);
        QCOMPARE(b.top(), a.top() - 4);
    }

    // Every thin divider between rows is drawn, whatever fraction of a pixel its row ends on.
    void thinDividersShow_data()
    {
        QTest::addColumn<Where>("where");
        QTest::addColumn<QString>("divider");
        // The exact number of dividers expected, so a row that lost its divider item altogether
        // fails before any pixel is looked at.
        QTest::addColumn<int>("count");
        QTest::newRow("account wallet entries") << Where::account << u"deskEntryDivider"_s << 3;
        QTest::newRow("profile rows") << Where::profile << u"profileDivider"_s << 6;
    }
    void thinDividersShow()
    {
        QFETCH(Where, where);
        QFETCH(QString, divider);
        QFETCH(int, count);
        // Waits until at least one divider exists; the full number is compared after collecting
        // them.
        QVERIFY(reach(where, divider));
        QList<QQuickItem *> lines;
        QmlWindow::collect(window()->contentItem(), divider, lines);
        QCOMPARE(lines.size(), count);
        for (const bool dark : {false, true}) {
            setDark(dark);
            const QImage image = grab();
            // Read after the switch of theme, as the divider colour is compared with pixels of the
            // same theme.
            const QColor line = themeColor("divider");
            for (QQuickItem *l : std::as_const(lines)) {
                const QRectF r = l->mapRectToScene(QRectF(0, 0, l->width(), l->height()));
                // One column through the middle of the line is enough: the question is whether the
                // line is drawn at all, not how long it is.
                const int x = int(r.center().x());
                bool seen = false;
                // Looks from the row above the line to the row below it, because a line at a
                // fraction may land on either neighbour. A line from 100.4 to 101.4 is searched in
                // rows 99 to 102, and one row in nearly the divider colour suffices.
                for (int y = int(std::floor(r.top())) - 1; y <= int(std::ceil(r.bottom())); ++y)
                    seen = seen || distance(image.pixelColor(x, y), line) < 12;
                QVERIFY2(
                    seen, qPrintable(u"%1 at y %2 not drawn (%3)"_s.arg(divider).arg(r.top()).arg(dark)));
            }
            shot(QString::fromUtf8(QTest::currentDataTag()), dark);
        }
    }

    // Filled controls are filled with the primary colour up to their edges; outlined ones show the page
    // through them inside a line of the outline colour; each carries the icon it is named with.
    void filledAndOutlined_data()
    {
        QTest::addColumn<Where>("where");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("filled");
        // The icon's name as the button holds it; an empty string skips the icon check, for
        // controls that have none to compare.
        QTest::addColumn<QString>("icon");
        QTest::newRow("发消息") << Where::contactPane << u"detailMessage"_s << true << u"chat_bubble"_s;
        QTest::newRow("备注") << Where::contactPane << u"detailRemark"_s << false << u"edit_note"_s;
        QTest::newRow("保存二维码") << Where::qrPage << u"qrSave"_s << true << u"download"_s;
        QTest::newRow("分享") << Where::qrPage << u"qrShare"_s << false << u"share"_s;
        QTest::newRow("确认 of withdrawing")
            << Where::withdrawQuestion << u"confirmAccept"_s << true << QString();
        QTest::newRow("解除 of unbinding")
            << Where::unbindQuestion << u"confirmAccept"_s << true << QString();
        QTest::newRow("IM number field") << Where::addFriend << u"imNumberField"_s << false << QString();
    }
    void filledAndOutlined()
    {
        QFETCH(Where, where);
        QFETCH(QString, control);
        QFETCH(bool, filled);
        QFETCH(QString, icon);
        QQuickItem *item = reach(where, control);
        QVERIFY(item);
        reveal(item);
        if (!icon.isEmpty()) {
            QQuickItem *shown = ShellFixture::inside(item, u"buttonIcon"_s);
            QVERIFY2(shown, "no icon");
            QCOMPARE(shown->property("name").toString(), icon);
        }
        for (const bool dark : {false, true}) {
            setDark(dark);
            const QImage image = grab();
            const QRect r = sceneRect(item);
            // Half the height, but at most 20 below the top: a control 36 high is read at 18, a
            // taller one always at 20.
            const int y = r.top() + std::min(r.height() / 2, 20);
            // Three pixels outside the left edge and, on the next line, five inside it, which
            // steps over the outline and its soft edge on both sides.
            const QColor outside = image.pixelColor(r.left() - 3, y);
            const QColor inside = image.pixelColor(r.left() + 5, y);
            const QString at = u"%1: outside %2 inside %3"_s.arg(dark).arg(outside.name(), inside.name());
            if (filled) {
                // Compared with a limit of 40, not for equality, so small differences in blending
                // do not fail the row.
                QVERIFY2(distance(inside, themeColor("primary")) < 40, qPrintable(at));
                // Filled from its top edge: no Material band above the colour.
                QVERIFY2(distance(image.pixelColor(r.left() + 5, r.top() + 1), themeColor("primary")) < 40,
                    qPrintable(at));
            } else {
                // Nearly the same colour on both sides of the edge means that the control has no
                // fill of its own.
                QVERIFY2(distance(inside, outside) < 12, qPrintable(at));
                // The outline, within a pixel of the edge.
                int line = 0;
                // Takes the strongest difference over four columns, from one outside the edge to
                // two inside, since the line may fall on any of them. It has to exceed 40, so an
                // outline too faint to see fails.
                for (int x = r.left() - 1; x <= r.left() + 2; ++x)
                    line = std::max(line, distance(image.pixelColor(x, y), outside));
                QVERIFY2(line > 40, qPrintable(at));
            }
            shot(QString::fromUtf8(QTest::currentDataTag()), dark);
        }
    }

    // ---- placements ----

    // The empty call history spans the list's width, so its line does not wrap.
    void callHistoryEmptySpansThePane()
    {
        // Relies on an account that starts without calls; the empty state is the item waited for.
        QVERIFY(section(DeskSection::calls, u"callsEmpty"_s));
        QQuickItem *empty = f->item(u"callsEmpty"_s);
        QQuickItem *list = f->item(u"callList"_s);
        QVERIFY(empty && list);
        QCOMPARE(empty->width(), list->width());
        for (const char *line : {"emptyStateTitle", "emptyStateSubtitle"}) {
            QQuickItem *text = ShellFixture::inside(empty, QString::fromLatin1(line));
            QVERIFY(text);
            // One line each for title and subtitle: an empty state narrower than the list could
            // make them wrap.
            QCOMPARE(text->property("lineCount").toInt(), 1);
        }
        for (const bool dark : {false, true}) {
            setDark(dark);
            shot(u"calls_empty"_s, dark);
        }
    }

    // The call screen's buttons stand evenly across its width: the gap before the first place, between
    // each two and after the last is the same, a place left empty counting as one.
    void callActionsSpreadEvenly_data()
    {
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("media");
        // The number of places the row must show, an empty one included, as each takes part in the
        // spacing.
        QTest::addColumn<int>("places");
        QTest::newRow("ringing here") << false << int(CallPhase::ringing) << 1 << 2;
        QTest::newRow("placed, ringing") << true << int(CallPhase::ringing) << 1 << 4;
        QTest::newRow("video call") << true << int(CallPhase::active) << 2 << 4;
    }
    void callActionsSpreadEvenly()
    {
        QFETCH(bool, outgoing);
        QFETCH(int, phase);
        QFETCH(int, media);
        QFETCH(int, places);
        // Set before the call screen opens, so that its tick does not come round while the
        // positions are read. The interval is static and therefore holds for the rows that follow
        // too.
        VoiceCallScreenModel::tickInterval = std::chrono::hours(1);
        ActiveCall call;
        call.sessionId = u"s1"_s;
        call.peerId = f->me;
        call.isOutgoing = outgoing;
        call.media = media;
        call.kind = 1;
        call.phase = CallPhase(phase);
        call.answeredAt = QDateTime::currentDateTime();
        // The call is written straight into the session and announced, and only then is the screen
        // opened by that call's session id.
        sessionOf(f->im()).calls.activeCall = call;
        f->im()._notify();
        QVariant page;
        QMetaObject::invokeMethod(
            window(), "openCallScreen", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, call.sessionId));
        QTRY_VERIFY(f->item(u"callActions"_s));
        QTest::qWait(400);
        QQuickItem *row = f->item(u"callActions"_s);
        QQuickItem *area = row->parentItem();
        // A flat list of x positions: 0, then left and right of every place, then the width of the
        // area. Places are taken in the order of the row's children, so that order has to run from
        // left to right.
        QList<qreal> edges{0};
        for (QQuickItem *place : row->childItems()) {
            if (!place->isVisible())
                continue;
            const qreal left = place->mapToItem(area, QPointF(0, 0)).x();
            edges << left << left + place->width();
        }
        edges << area->width();
        // Two edges for each place plus the two ends: four places give 10. A hidden or an extra
        // button shows up here, before any gap is compared.
        QCOMPARE(edges.size(), 2 * places + 2);
        // The first gap is the measure for the rest. An area 400 wide with two places of 64 has
        // gaps of (400 - 128) / 3, about 90.7.
        const qreal gap = edges.at(1) - edges.at(0);
        QVERIFY2(gap > 16, qPrintable(QString::number(gap)));
        // Steps by two, so each pair is the end of one place and the start of the next; the pairs
        // in between are the places themselves. The last pair is the gap up to the right end.
        for (int i = 0; i + 1 < edges.size(); i += 2)
            QVERIFY2(std::abs(edges.at(i + 1) - edges.at(i) - gap) <= 1,
                qPrintable(
                    u"gap %1 is %2, the first %3"_s.arg(i / 2).arg(edges.at(i + 1) - edges.at(i)).arg(gap)));
        shot(u"call_"_s + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_'), false);
        // The call is taken away again and announced, so the fixture is not torn down in the
        // middle of one.
        sessionOf(f->im()).calls.activeCall.reset();
        f->im()._notify();
    }

    // A payout account's title is cut only when it does not fit beside its mark.
    void payoutTitleCutOnlyWhenTooLong_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << u"陈晓明"_s << false;
        QTest::newRow("latin") << u"Mia Wallace"_s << false;
        // Fourteen characters still have to fit beside the mark; the next row repeats the
        // seven-character name five times, 35 in all, and must be cut.
        QTest::newRow("one line full") << u"陈晓明的工资卡陈晓明的工资卡"_s << false;
        QTest::newRow("too long") << QString(u"陈晓明的工资卡"_s).repeated(5) << true;
    }
    void payoutTitleCutOnlyWhenTooLong()
    {
        QFETCH(QString, holder);
        QFETCH(bool, cut);
        // Made the default account so that its row carries the mark that competes with the title
        // for room; the mark's presence is checked below.
        const QString id = bank().addPayoutAccount(
            f->me, {.type = 1, .holderName = holder, .account = u"13800138000"_s, .isDefault = true});
        QCoro::waitFor(f->im().refreshWallet());
        QVERIFY(host(u"PayoutAccountsScreen"_s, {}, u"payoutAccountsScreen"_s));
        QQuickItem *title = f->inside(u"payoutRow_"_s + id, u"payoutTitle"_s);
        QVERIFY(title);
        QCOMPARE(title->property("truncated").toBool(), cut);
        QVERIFY(f->inside(u"payoutRow_"_s + id, u"payoutDefault"_s));
        if (cut)
            shot(u"payout_title_cut"_s, false);
    }

    // Choosing a recharge chip moves none of the chips.
    void rechargeChipsStayInPlace()
    {
        QVERIFY(host(u"RechargeScreen"_s, {}, u"rechargeScreen"_s));
        // A chip that is not found gives an empty rectangle instead of being skipped, so index i
        // in the list always stands for preset i.
        const auto places = [this] {
            QList<QRectF> out;
            for (int i = 0; i < 6; ++i) {
                QQuickItem *chip = f->item(u"rechargePreset_%1"_s.arg(i));
                out << (chip ? chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height())) : QRectF());
            }
            return out;
        };
        const QList<QRectF> before = places();
        for (int i = 0; i < 6; ++i) {
            tap(f->item(u"rechargePreset_%1"_s.arg(i)));
            // The selection has to have taken effect before the positions are compared, or the old
            // layout would pass unnoticed.
            QTRY_VERIFY(f->item(u"rechargePreset_%1"_s.arg(i))->property("selected").toBool());
            QTest::qWait(50);
            // All six chips are compared with where they stood before the first tap, so small
            // shifts cannot add up from one choice to the next.
            QCOMPARE(places(), before);
        }
        for (const bool dark : {false, true}) {
            setDark(dark);
            shot(u"recharge_chips"_s, dark);
        }
    }

    // The balance card stays on screen when withdrawals come in above the history, and each
    // withdrawal's second line ends with its time however long what stands before it.
    void walletKeepsItsCardAndTimes()
    {
        const QString account = bank().addPayoutAccount(
            f->me, {.type = 1, .holderName = u"陈晓明"_s, .account = u"13800138000"_s, .isDefault = true});
        bank().setBalance(f->me, 900);
        // Twelve entries, ten minutes apart, fill the history before the page opens, so the
        // withdrawals arrive in a list that already has content.
        for (int i = 0; i < 12; ++i)
            bank().addTransaction(
                f->me, 10, u"充值"_s, u"来自 李四"_s, QDateTime::currentDateTime().addSecs(-600 * i));
        QCoro::waitFor(f->im().refreshWallet());
        QVERIFY(host(u"WalletScreen"_s, {}, u"walletScreen"_s));
        QQuickItem *list = f->item(u"walletList"_s);
        QQuickItem *card = f->item(u"walletCard"_s);
        QVERIFY(list && card);
        // Measured against the list, not inside its content, so it tells where the card is seen
        // and changes if the list scrolls under it.
        const qreal top = card->mapToItem(list, QPointF(0, 0)).y();

        // A fixed moment, so the row's text is known in advance: 3月5日 09:07.
        const QDateTime at(QDate(2026, 3, 5), QTime(9, 7));
        for (int i = 0; i < 3; ++i) {
            const QString w = bank().requestWithdrawal(f->me, account, 10 + i, at).id;
            // The long reason is there to crowd the second line, so that the text before the time
            // has to give way.
            bank().reviewWithdrawal(
                f->me, w, 3, 0, u"收款信息与实名不符，请核对后重新提交申请，如有疑问请联系客服"_s, at);
        }
        QCoro::waitFor(f->im().refreshWallet());
        // The third row stands for all three having arrived; before that the card's place would
        // prove nothing.
        QTRY_VERIFY(f->item(u"withdrawRow_2"_s));
        QTest::qWait(100);
        QCOMPARE(card->mapToItem(list, QPointF(0, 0)).y(), top);

        QQuickItem *row = f->item(u"withdrawRow_0"_s);
        QQuickItem *time = ShellFixture::inside(row, u"rowTime"_s);
        QQuickItem *lead = ShellFixture::inside(row, u"rowSubline"_s);
        QVERIFY(time && lead);
        QCOMPARE(time->property("text").toString(), u"3月5日 09:07"_s);
        // Shows that there really was too little room: only with the lead cut does an uncut time
        // mean anything.
        QVERIFY(lead->property("truncated").toBool());
        const QRectF shown = time->mapRectToItem(row, QRectF(0, 0, time->width(), time->height()));
        // A text at least as wide as its implicit width has room for all its characters. The next
        // check adds that it ends inside the row.
        QVERIFY2(time->width() >= time->property("implicitWidth").toReal(),
            qPrintable(u"%1 of %2"_s.arg(time->width()).arg(time->property("implicitWidth").toReal())));
        QVERIFY(shown.right() <= row->width());
        for (const bool dark : {false, true}) {
            setDark(dark);
            shot(u"wallet_withdrawals"_s, dark);
        }
    }

    // A comment line of the feed is one text that wraps as a whole; its names are never cut.
    void feedCommentLineFlows()
    {
        const QString pal = f->backend->addUser(
            {.nickname = u"一个名字很长很长很长很长很长很长的朋友"_s, .username = u"lin"_s});
        f->backend->makeFriends(f->me, pal);
        const QString post = f->backend->addMoment(f->me, {.content = u"周末去爬山"_s});
        f->backend->commentMoment(post, pal, u"风景真好"_s);
        // Written by the test's own user in reply to the friend, so two names stand in one line.
        // The typed <b> must come out as characters, not as bold.
        f->backend->commentMoment(post, f->me, u"下次一起去，记得带上相机、三脚架、雨衣和足够的<b>水</b>"_s, pal);
        QVERIFY(section(DeskSection::moments, u"momentsWorkspace"_s));
        QCoro::waitFor(f->im().refreshMoments());
        QTRY_VERIFY(f->item(u"momentCard_"_s + post));
        QQuickItem *card = f->item(u"momentCard_"_s + post);
        QList<QQuickItem *> lines;
        QmlWindow::collect(card, u"commentText"_s, lines);
        QCOMPARE(lines.size(), 2);
        for (QQuickItem *line : std::as_const(lines))
            QCOMPARE(line->property("truncated").toBool(), false);
        // The whole reply reads as one text, the typed markup as typed.
        QTextDocument shown;
        // Reads the line back through an HTML parser: markup that had been let through would
        // vanish from the plain text, while escaped markup returns as typed. Index 1 is the reply,
        // the second comment added.
        shown.setHtml(lines.at(1)->property("text").toString());
        QCOMPARE(shown.toPlainText(),
            u"陈晓明 回复 一个名字很长很长很长很长很长很长的朋友：下次一起去，记得带上相机、三脚架、雨衣和足够的<b>水</b>"_s);

        // Deleting one's own post is an icon button with its tooltip.
        QQuickItem *remove = ShellFixture::inside(card, u"deleteButton"_s);
        QVERIFY(remove);
        QCOMPARE(remove->property("iconName").toString(), u"delete"_s);
        QCOMPARE(remove->property("tooltip").toString(), u"删除"_s);
        QCOMPARE(remove->property("text").toString(), QString());
        // Narrowed from 1100 to 700, so the reply no longer fits on one line.
        window()->resize(700, 760);
        QTest::qWait(200);
        // The long reply wraps onto a second line instead (a rich text counts its lines by blocks).
        QVERIFY2(lines.at(1)->height() > lines.at(0)->height() * 1.5,
            qPrintable(u"%1 high, one line %2"_s.arg(lines.at(1)->height()).arg(lines.at(0)->height())));
        for (const bool dark : {false, true}) {
            setDark(dark);
            shot(u"moments_comments"_s, dark);
        }
    }

    // The publishing text is 17 high with lines 1.4 times that apart.
    void publishingTextLines()
    {
        QVERIFY(host(u"PublishMomentScreen"_s, {}, u"publishMomentScreen"_s));
        QQuickItem *lines = f->item(u"thoughtField"_s);
        // The field keeps its text editor in the "area" property; font, text and caret positions
        // are read from that editor.
        QQuickItem *field = lines ? lines->property("area").value<QQuickItem *>() : nullptr;
        QVERIFY(field);
        QCOMPARE(field->property("font").value<QFont>().pixelSize(), 17);
        field->setProperty("text", u"第一行\n第二行\n第三行"_s);
        QTest::qWait(50);
        QRectF first, second;
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, 0));
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, second), Q_ARG(int, 4));
        // 1.4 times the line's own height (the caret's), as Text.lineHeight gives the feed's texts.
        QVERIFY2(std::abs((second.y() - first.y()) - first.height() * 1.4) <= 1.5,
            qPrintable(u"%1 apart, a line %2 high"_s.arg(second.y() - first.y()).arg(first.height())));
        // Typing on keeps the spacing; undo takes the typing back, not the spacing.
        field->setProperty("cursorPosition", 3);
        QTest::keyClick(window(), Qt::Key_X);
        QTest::keySequence(window(), QKeySequence::Undo);
        QTRY_COMPARE(field->property("text").toString(), u"第一行\n第二行\n第三行"_s);
        for (const bool dark : {false, true}) {
            setDark(dark);
            shot(u"publish_text"_s, dark);
        }
        // The add sheet's two rounded groups, for the eye.
        field->setProperty("text", QString());
        tap(waitFor(u"bigAddTile"_s));
        QVERIFY(waitPopupOpened(window(), u"photoSourceSheet"_s));
        for (const bool dark : {false, true}) {
            setDark(dark);
            shot(u"publish_add_sheet"_s, dark);
        }
    }

    // The preview zooms with the wheel and a zoomed photo follows the drag, without leaving its page.
    void photoPreviewZoomsAndMoves()
    {
        // The directory and its pictures are deleted when this goes out of scope, so it has to
        // live as long as the test uses the page.
        QTemporaryDir dir;
        QStringList sources;
        // Two photos, so that there is a second page the drag could slip to by mistake. The file
        // name is the colour without its leading #.
        for (const QColor c : {QColor(u"#E85D4C"_s), QColor(u"#3390EC"_s)}) {
            QImage image(400, 300, QImage::Format_RGB32);
            image.fill(c);
            const QString path = dir.filePath(c.name().mid(1) + u".png"_s);
            QVERIFY(image.save(path));
            sources << QUrl::fromLocalFile(path).toString();
        }
        QVERIFY(
            host(u"PhotoPreviewPage"_s, {{u"sources"_s, sources}, {u"index"_s, 0}}, u"photoPreviewPage"_s));
        QQuickItem *slide = f->item(u"previewSlide_0"_s);
        QVERIFY(slide);
        // Taken before zooming and used for both wheel and drag, so the gestures stay at the same
        // spot of the window.
        const QPointF middle = slide->mapToScene(QPointF(slide->width() / 2, slide->height() / 2));
        for (int i = 0; i < 4; ++i) {
            // An angle of 240 is two notches of a common wheel, and four such events are sent.
            // They go straight to the window, with a position in both window and global
            // coordinates.
            QWheelEvent wheel(middle, window()->mapToGlobal(middle), {}, QPoint(0, 240), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window(), &wheel);
        }
        QTRY_VERIFY(slide->property("zoom").toReal() > 2);
        const QPointF before(slide->property("contentX").toReal(), slide->property("contentY").toReal());
        // The zoomed photo must already be scrolled away from its left end, or a drag to the right
        // would have nowhere to go.
        QVERIFY(before.x() > 0);
        QTest::mousePress(window(), Qt::LeftButton, {}, middle.toPoint());
        // Moves in ten small steps, 120 right and 80 down in total, as a flickable takes a press
        // for a drag only after some movement.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window(), (middle + QPointF(12 * step, 8 * step)).toPoint(), 10);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, (middle + QPointF(120, 80)).toPoint());
        QTest::qWait(100);
        const QPointF after(slide->property("contentX").toReal(), slide->property("contentY").toReal());
        // Dragging right and down uncovers what lies left and above, so both content positions
        // fall. The limits of 40 and 20 stay well under the 120 and 80 dragged, as the start of a
        // drag may not count in full.
        QVERIFY2(after.x() < before.x() - 40 && after.y() < before.y() - 20,
            qPrintable(u"%1,%2 -> %3,%4"_s.arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
        // The drag belonged to the zoomed photo, so the swipe view must still be on its first
        // page.
        QCOMPARE(f->item(u"previewSwipe"_s)->property("currentIndex").toInt(), 0);
        shot(u"photo_preview_zoomed"_s, false);
    }

    // ---- the rich text of comment lines ----

    void textRunsAreInert_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a tag") << u"<img src=\"http://example.com/x.png\">"_s;
        QTest::newRow("an entity") << u"&lt; is <"_s;
        QTest::newRow("blanks and lines") << u"a  b\n  c"_s;
        QTest::newRow("quotes") << u"\"x\" 'y'"_s;
    }
    void textRunsAreInert()
    {
        QFETCH(QString, typed);
        // Two runs: a name with a colour and a weight, then the typed text with an invalid colour
        // and weight 0. The typed text is tried in the second one.
        const QString html = textruns::richText({{u"名字"_s, QColor(u"#3390EC"_s), 600}, {u"："_s + typed, QColor(), 0}});
        QTextDocument document;
        document.setHtml(html);
        // toPlainText() gives non-breaking spaces back as ordinary ones, so doubled and leading
        // blanks can be compared with what was typed.
        QCOMPARE(document.toPlainText().replace(QChar::LineSeparator, u'\n'), u"名字："_s + typed);
        QVERIFY(!html.contains(u"<img"_s));
        // The first fragment of the first block is the name's run; its colour and weight show that
        // escaping the text did not cost the formatting.
        const QTextCharFormat name = document.begin().begin().fragment().charFormat();
        QCOMPARE(name.foreground().color(), QColor(u"#3390EC"_s));
        QCOMPARE(name.fontWeight(), 600);
    }
};

// Supplies main() with the application object and runs the private slots. The moc output is
// included after it because the Q_OBJECT class is defined in a .cpp file, not in a header.
QTEST_MAIN(TstLayoutOnScreen)
#include "tst_layout_on_screen.moc"
