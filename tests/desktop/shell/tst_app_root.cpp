#include "support/provider_probe.h"
#include "desktop/shell/shell_fixture.h"
#include "desktop/shell/resize_redraw.h"
#include "desktop/shell/system_theme.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlContext>
#include <QQmlExpression>
#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

namespace {
const QString kKick = QStringLiteral("账号已在其他设备登录");

// A page for the window's layer and the root navigator in these tests.
const QByteArray kProbePage = R"QML(
import QtQuick
import QtQuick.Controls
Page {
    property string sessionId
    objectName: "probePage"
}
)QML";
} // namespace

// The window as a whole: the gate, the themes, the incoming-call layer and the end of a session.
class TstAppRoot : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> f;

    QObject *probeComponent()
    {
        auto *component = new QQmlComponent(&f->engine, f->window());
        component->setData(kProbePage, QUrl(QStringLiteral("file:///tavro-tests/ProbePage.qml")));
        return component;
    }
    // What the pages read: the theme singleton as the window's QML sees it.
    bool isDark() const
    {
        QQmlExpression expression(qmlContext(f->window()), f->window(), QStringLiteral("AppTheme.isDark"));
        return expression.evaluate().toBool();
    }

private slots:
    void init() { f = std::make_unique<ShellFixture>(); }
    void cleanup()
    {
        f.reset();
        QGuiApplication::setPalette(QPalette());
    }

    void gateFollowsTheSession()
    {
        QCoro::waitFor(SessionStore::saveToken(QStringLiteral("stored")));
        f->scriptSession(QStringLiteral("7"));
        // Late enough that the spinner's half second runs out after the window is made, however long a
        // loaded machine takes to make it.
        f->server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"),
            FakeReply::ok(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}})
                .after(std::chrono::milliseconds(2000)));
        QVERIFY(f->makeWindow());
        QCOMPARE(f->window()->title(), QStringLiteral("TAVRO"));
        // Start-up with a stored token: the starting page, its progress indicator once the start has
        // taken a while, then the main window.
        QVERIFY(f->item(QStringLiteral("startingPage")));
        QVERIFY(!f->item(QStringLiteral("startingIndicator")));
        QVERIFY(!f->item(QStringLiteral("authPage")));
        QTRY_VERIFY(f->item(QStringLiteral("startingIndicator")));
        QVERIFY(!f->item(QStringLiteral("homeShell")));
        QTRY_VERIFY(f->item(QStringLiteral("homeShell")));
        QVERIFY(!f->item(QStringLiteral("startingPage"), false));

        QObject *rootNav = f->item(QStringLiteral("rootNavigator"));
        QVERIFY(rootNav);
        QCOMPARE(rootNav->property("depth").toInt(), 1);
        QPointer<QQuickItem> shell = f->item(QStringLiteral("homeShell"));

        f->im().logout();
        QTRY_VERIFY(f->item(QStringLiteral("authPage")));
        QVERIFY(!shell);
        // Signing in and out never pushes or pops a page.
        QCOMPARE(rootNav->property("depth").toInt(), 1);
        QVERIFY(f->signIn(QStringLiteral("7")));
        QVERIFY(f->item(QStringLiteral("homeShell")) != nullptr);
        QCOMPARE(rootNav->property("depth").toInt(), 1);
    }

    // The window is made while start-up runs and shows once it has ended, so a quick start's first
    // frame is already its main window or sign-in page; a slow one shows the starting page after the
    // deadline instead of leaving the desktop without a window.
    void showsOnceStartedOrAfterTheDeadline_data()
    {
        QTest::addColumn<bool>("storedToken");
        QTest::addColumn<int>("meDelayMs");
        QTest::addColumn<QString>("firstShown");
        QTest::newRow("quick, signed in") << true << 0 << "homeShell";
        QTest::newRow("no session") << false << 0 << "authPage";
        QTest::newRow("slow server") << true << 1500 << "startingPage";
    }
    void showsOnceStartedOrAfterTheDeadline()
    {
        QFETCH(bool, storedToken);
        QFETCH(int, meDelayMs);
        QFETCH(QString, firstShown);
        if (storedToken)
            QCoro::waitFor(SessionStore::saveToken(QStringLiteral("stored")));
        f->scriptSession(QStringLiteral("7"));
        f->server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"),
            FakeReply::ok(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}})
                .after(std::chrono::milliseconds(meDelayMs)));
        QElapsedTimer clock;
        clock.start();
        QStringList pagesWhenShown;
        qint64 shownAfterMs = -1;
        QObject scope;
        connect(f->root.get(), &AppRoot::windowMade, &scope, [&](QQuickWindow *window) {
            QVERIFY(!window->isVisible());
            connect(window, &QWindow::visibleChanged, &scope, [&](bool visible) {
                if (!visible || shownAfterMs >= 0)
                    return;
                shownAfterMs = clock.elapsed();
                for (const char *name : {"startingPage", "homeShell", "authPage"}) {
                    if (f->item(QString::fromLatin1(name)))
                        pagesWhenShown << QString::fromLatin1(name);
                }
            });
        });
        QVERIFY(f->makeWindow());
        QTRY_VERIFY(shownAfterMs >= 0);
        QCOMPARE(pagesWhenShown, QStringList{firstShown});
        if (firstShown == QLatin1String("startingPage")) {
            QVERIFY2(shownAfterMs < meDelayMs, qPrintable(QString::number(shownAfterMs)));
            QVERIFY(f->im().booting());
            QTRY_VERIFY(f->item(QStringLiteral("homeShell")));
        }
    }

    void forcedSignOutClosesEverythingOfTheSession()
    {
        QVERIFY(f->start());
        QVERIFY(f->signIn(QStringLiteral("7")));
        QObject *window = f->window();
        std::unique_ptr<QObject> page(probeComponent());

        // A hosted panel, a question over it, a page pushed on the root navigator and the call layer.
        QVERIFY(QMetaObject::invokeMethod(f->item(QStringLiteral("dialogHost"), false), "openMobilePage",
            Q_ARG(QVariant, QVariant::fromValue(page.get())), Q_ARG(QVariant, QVariantMap()),
            Q_ARG(QVariant, QVariant())));
        QVariant dialog;
        const QVariantMap question{{QStringLiteral("title"), QStringLiteral("删除会话")},
            {QStringLiteral("message"), QStringLiteral("m")},
            {QStringLiteral("confirmText"), QStringLiteral("删除")}};
        QVERIFY(QMetaObject::invokeMethod(f->item(QStringLiteral("dialogHost"), false), "confirm",
            Q_RETURN_ARG(QVariant, dialog), Q_ARG(QVariant, question), Q_ARG(QVariant, QVariant())));
        QObject *rootNav = f->item(QStringLiteral("rootNavigator"));
        QVERIFY(
            QMetaObject::invokeMethod(rootNav, "pushPage", Q_ARG(QVariant, QVariant::fromValue(page.get())),
                Q_ARG(QVariant, QVariantMap()), Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, true)));
        window->setProperty("incomingCallPage", QVariant::fromValue(page.get()));
        ImProviderProbe::incomingCallHook(f->im())(QStringLiteral("s1"));
        QTRY_VERIFY(f->item(QStringLiteral("panelNavigator")));
        QTRY_VERIFY(f->item(QStringLiteral("confirmTitle")));
        QTRY_VERIFY(f->item(QStringLiteral("windowLayerNavigator")));
        QCOMPARE(rootNav->property("depth").toInt(), 2);

        f->im().logout(kKick);
        QTRY_VERIFY(f->item(QStringLiteral("authPage")));
        QTRY_VERIFY(!f->item(QStringLiteral("panelNavigator")));
        QTRY_VERIFY(!f->item(QStringLiteral("confirmTitle")));
        QTRY_VERIFY(!f->item(QStringLiteral("windowLayerNavigator")));
        QTRY_VERIFY(!f->item(QStringLiteral("probePage")));
        QCOMPARE(rootNav->property("depth").toInt(), 1);
        // The notice of the forced sign-out still reaches the sign-in page, once.
        QTRY_COMPARE(f->toasts.count(kKick), 1);
        QCOMPARE(keptOf(f->im()).sessionNotice, std::nullopt);
    }

    void incomingCallShowsAboveAnOpenPanel()
    {
        QVERIFY(f->start());
        QVERIFY(f->signIn(QStringLiteral("7")));
        std::unique_ptr<QObject> page(probeComponent());
        QObject *host = f->item(QStringLiteral("dialogHost"), false);

        // Without a call screen the hook opens nothing.
        QVERIFY(f->window()->setProperty("incomingCallPage", QVariant::fromValue<QQmlComponent *>(nullptr)));
        ImProviderProbe::incomingCallHook(f->im())(QStringLiteral("s0"));
        QTest::qWait(50);
        QVERIFY(!f->item(QStringLiteral("windowLayerNavigator")));

        QVERIFY(QMetaObject::invokeMethod(host, "openMobilePage",
            Q_ARG(QVariant, QVariant::fromValue(page.get())), Q_ARG(QVariant, QVariantMap()),
            Q_ARG(QVariant, QVariant())));
        QTRY_VERIFY(f->item(QStringLiteral("panelNavigator")));
        f->window()->setProperty("incomingCallPage", QVariant::fromValue(page.get()));
        ImProviderProbe::incomingCallHook(f->im())(QStringLiteral("s1"));
        QTRY_VERIFY(f->item(QStringLiteral("windowLayerNavigator")));

        QQuickItem *layer = f->item(QStringLiteral("windowLayerNavigator"));
        QQuickItem *call = ShellFixture::inside(layer, QStringLiteral("probePage"));
        QVERIFY(call);
        QCOMPARE(call->property("sessionId").toString(), QStringLiteral("s1"));
        // Above the panel: the layer's item stacks over the panel's in the window's overlay.
        QQuickItem *panel = f->item(QStringLiteral("panelNavigator"));
        QQuickItem *panelPopupItem = panel->parentItem();
        while (panelPopupItem && !panelPopupItem->inherits("QQuickPopupItem"))
            panelPopupItem = panelPopupItem->parentItem();
        QQuickItem *layerPopupItem = layer->parentItem();
        while (layerPopupItem && !layerPopupItem->inherits("QQuickPopupItem"))
            layerPopupItem = layerPopupItem->parentItem();
        QVERIFY(panelPopupItem && layerPopupItem);
        QVERIFY(layerPopupItem->z() > panelPopupItem->z());

        // Leaving the call screen closes the layer; the panel stays.
        QVERIFY(QMetaObject::invokeMethod(layer, "back"));
        QTRY_VERIFY(!f->item(QStringLiteral("windowLayerNavigator")));
        QVERIFY(f->item(QStringLiteral("panelNavigator")));
    }

    void themeFollowsTheSetting_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << 1 << true << false;
        QTest::newRow("dark") << 2 << false << true;
        QTest::newRow("system light") << 0 << false << false;
        QTest::newRow("system dark") << 0 << true << true;
    }
    void themeFollowsTheSetting()
    {
        QFETCH(int, mode);
        QFETCH(bool, systemDark);
        QFETCH(bool, dark);
        QVERIFY(f->start());
        QVERIFY(f->item(QStringLiteral("authPage")));
        QVERIFY(!isDark());

        keptOf(f->im()).settings.themeMode = theme_mode::fromCode(mode);
        f->im()._notify();
        if (systemDark) {
            QPalette palette;
            palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
            palette.setColor(QPalette::WindowText, Qt::white);
            QGuiApplication::setPalette(palette);
        }
        QTRY_COMPARE(isDark(), dark);
        // The whole window follows at once, the sign-in card included.
        QQuickItem *card = f->item(QStringLiteral("authCard"));
        QVERIFY(card);
        QCOMPARE(
            card->property("color").value<QColor>(), dark ? QColor(0x17, 0x21, 0x2B) : QColor(Qt::white));
    }

    // The start before the settings have come: the starting page takes the desktop's look.
    void startingPageFollowsTheDesktop_data()
    {
        QTest::addColumn<bool>("systemDark");
        QTest::newRow("light desktop") << false;
        QTest::newRow("dark desktop") << true;
    }
    void startingPageFollowsTheDesktop()
    {
        QFETCH(bool, systemDark);
        if (systemDark) {
            QPalette palette;
            palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
            palette.setColor(QPalette::WindowText, Qt::white);
            QGuiApplication::setPalette(palette);
        }
        QCoro::waitFor(SessionStore::saveToken(QStringLiteral("stored")));
        f->scriptSession(QStringLiteral("7"));
        f->server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"),
            FakeReply::ok(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}})
                .after(std::chrono::milliseconds(600)));
        QVERIFY(f->makeWindow());
        QQuickItem *page = f->item(QStringLiteral("startingPage"));
        QVERIFY(page);
        QCOMPARE(page->property("color").value<QColor>(), systemDark ? QColor(0x17, 0x21, 0x2B) : QColor(Qt::white));
        QTRY_VERIFY(f->item(QStringLiteral("homeShell")));
    }

    // A resized window draws the frame at its new size and one more, and then nothing: a second frame
    // that never came would leave the resize's frame on screen, one more than that would never stop.
    void resizedWindowDrawsOnceMore()
    {
        QQuickWindow window;
        window.resize(400, 300);
        redrawAfterResize(&window);
        int frames = 0;
        connect(&window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(frames > 0);
        // However many frames showing the window takes, it then rests.
        QTest::qWait(300);
        const int shown = frames;

        window.resize(320, 260);
        QTRY_COMPARE(frames, shown + 2);
        QTest::qWait(300);
        QCOMPARE(frames, shown + 2);

        // A frame that does not change the size asks for no other.
        window.update();
        QTRY_COMPARE(frames, shown + 3);
        QTest::qWait(300);
        QCOMPARE(frames, shown + 3);
    }
};

QTEST_MAIN(TstAppRoot)
#include "tst_app_root.moc"
