/*
 * Loads a small QML window that opens panels, confirmations, toasts and pages, and checks what the
 * user sees and what the callbacks receive. Each test starts an action with call() on one of the
 * window's functions, then clicks items found by object name or presses Escape. The QML callbacks
 * write their argument and a running count into properties of the window, which the C++ side reads
 * back through prop(). The same hosted page is opened in a panel and on the window's own
 * navigator, so both ways of returning a result can be compared.
 */
#include "support/qml_test_support.h"

#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

namespace {

// The result properties start as the string "unset", so a callback that passed undefined can be
// told from one that has not run. The counters show how often a callback ran. The inner page's
// result is kept apart from the panel's, because each must reach the page or caller that opened
// it.
const QByteArray kHarness = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    id: window
    width: 1000
    height: 700
    visible: true

    property var lastResult: "unset"
    property int results: 0
    property var lastAnswer: "unset"
    property int answers: 0
    property var panel: null
    property var innerResult: "unset"

    Navigator {
        id: rootNav
        objectName: "rootNav"
        anchors.fill: parent
        initialItem: Item { objectName: "gatePage" }
    }
    DialogHost { }

    Component {
        id: hosted
        ScreenPage {
            objectName: "hostedPage"
            title: "hosted"
            Column {
                Button { objectName: "pushInner"; text: "inner"
                         onClicked: navigator.pushPage(inner, {}, function (r) { window.innerResult = r }) }
                Button { objectName: "finishHosted"; text: "done"; onClicked: close("c42") }
                Button { objectName: "hostedPopToFirst"; text: "first"; onClicked: navigator.popToFirst() }
            }
        }
    }
    Component {
        id: inner
        ScreenPage {
            objectName: "innerPage"
            title: "inner"
            Column {
                Button { objectName: "innerPopToFirst"; text: "first"; onClicked: navigator.popToFirst() }
                Button { objectName: "innerDone"; text: "done"; onClicked: close(7) }
            }
        }
    }

    function openPanel() {
        panel = Dialogs.openMobilePage(hosted, {}, function (r) { lastResult = r; results++ })
        return panel
    }
    function ask(danger) {
        return Dialogs.confirm({ title: "删除会话", message: "<b>m</b>", confirmText: "删除", danger: danger === true },
                               function (yes) { lastAnswer = yes; answers++ })
    }
    function toast(text) { Dialogs.toast(text) }
    function pushRoot() { return rootNav.pushPage(hosted, {}, function (r) { lastResult = r; results++ }) }
}
)QML";

} // namespace

class TstDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlWindow> w;

    // Reads the current value on each call, as the polling QTRY macros need.
    QVariant prop(const char *name) const { return w->root()->property(name); }
    QObject *panel() const { return prop("panel").value<QObject *>(); }
    // Also false before openPanel() has run, when the property is still null.
    bool panelOpen() const { return panel() && panel()->property("visible").toBool(); }
    // A point near the window's top left corner, used to click beside the panel and the
    // confirmation.
    QPointF outside() const { return {20, 20}; }

private slots:
    void init()
    {
        // A new window for each test brings the counters back to 0 and leaves no popup open from
        // the test before.
        w = std::make_unique<QmlWindow>();
        QVERIFY(w->load(kHarness));
    }
    void cleanup() { w.reset(); }

    // The rows fit a height of the window less 72, kept between 520 and 860. A window of 700 gives
    // 628, one of 500 would give 428 and is raised to 520, and one of 1000 would give 928 and is
    // cut to 860. In the short window the panel is therefore taller than the window itself.
    void panelSize_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("panelHeight");
        QTest::newRow("short window") << 500 << 520;
        QTest::newRow("tall window") << 1000 << 860;
        QTest::newRow("between") << 700 << 628;
    }
    void panelSize()
    {
        QFETCH(int, windowHeight);
        QFETCH(int, panelHeight);
        w->window()->resize(1000, windowHeight);
        // Resizing takes effect through the event loop, and the panel should open against the
        // final height.
        QTRY_COMPARE(w->window()->contentItem()->height(), qreal(windowHeight));
        w->call("openPanel");
        QTRY_VERIFY(panelOpen());
        QCOMPARE(panel()->property("width").toInt(), 460);
        QCOMPARE(panel()->property("height").toInt(), panelHeight);
    }

    void hostedPageClosesPanelWithItsResult()
    {
        w->call("openPanel");
        QTRY_VERIFY(w->item("finishHosted"));
        // Nothing lies below the hosted page in the panel: no back arrow.
        QVERIFY(!w->item("pageBarBack"));
        w->click(w->item("finishHosted"));
        QTRY_COMPARE(prop("results").toInt(), 1);
        QCOMPARE(prop("lastResult").toString(), QStringLiteral("c42"));
        QTRY_VERIFY(!w->item("hostedPage"));
    }

    void clickOutsideClosesPanelWithoutResult()
    {
        w->call("openPanel");
        QTRY_VERIFY(w->item("hostedPage"));
        QTest::qWait(200);
        w->click(outside());
        QTRY_COMPARE(prop("results").toInt(), 1);
        // An undefined QML value arrives as an invalid QVariant. The initial "unset" would be
        // valid, so this also shows that the callback replaced it.
        QVERIFY(!prop("lastResult").isValid());
    }

    void innerPageReturnsInsidePanel()
    {
        w->call("openPanel");
        QTRY_VERIFY(w->item("pushInner"));
        w->click(w->item("pushInner"));
        QTRY_VERIFY(w->item("innerPage"));
        QVERIFY(w->settle());
        QTRY_VERIFY(w->item("innerPage"));
        // While the inner page covers it, the hosted page is no longer found by name; it has to be
        // found again after going back.
        QTRY_VERIFY(!w->item("hostedPage"));
        // Its back arrow returns to the hosted page; the panel stays.
        QTRY_VERIFY(w->item("pageBarBack"));
        w->click(w->item("pageBarBack"));
        QVERIFY(w->settle());
        QTRY_VERIFY(w->item("hostedPage"));
        QTRY_VERIFY(!w->item("innerPage"));
        QVERIFY(panelOpen());
        QCOMPARE(prop("results").toInt(), 0);
        // Going back does call the inner page's callback, with undefined: had it not run, the
        // property would still hold the valid string "unset".
        QVERIFY(!prop("innerResult").isValid());
        // A back request on the hosted page closes the panel with no result.
        w->key(Qt::Key_Escape);
        QTRY_COMPARE(prop("results").toInt(), 1);
        QVERIFY(!prop("lastResult").isValid());
    }

    void innerPageResultGoesToHostedPage()
    {
        w->call("openPanel");
        QTRY_VERIFY(w->item("pushInner"));
        w->click(w->item("pushInner"));
        QTRY_VERIFY(w->item("innerPage"));
        QVERIFY(w->settle());
        QTRY_VERIFY(w->item("innerDone"));
        w->click(w->item("innerDone"));
        // close(7) on the inner page answers the callback given to pushPage, so the panel's own
        // count must stay at 0.
        QTRY_COMPARE(prop("innerResult").toInt(), 7);
        QTRY_VERIFY(w->item("hostedPage"));
        QCOMPARE(prop("results").toInt(), 0);
    }

    // Inside a panel, navigator means the panel's own stack. popToFirst() therefore ends at the
    // hosted page and must not reach the window's pages or close the panel.
    void popToFirstStaysInPanel()
    {
        w->call("openPanel");
        QTRY_VERIFY(w->item("pushInner"));
        w->click(w->item("pushInner"));
        QTRY_VERIFY(w->item("innerPage"));
        QVERIFY(w->settle());
        QTRY_VERIFY(w->item("innerPopToFirst"));
        w->click(w->item("innerPopToFirst"));
        QVERIFY(w->settle());
        QTRY_VERIFY(w->item("hostedPopToFirst"));
        // From the panel's first page itself nothing is popped and the panel stays open.
        w->click(w->item("hostedPopToFirst"));
        // A panel that closed by mistake would take a moment to disappear, so the checks wait a
        // fixed time before looking.
        QTest::qWait(300);
        QVERIFY(panelOpen());
        QVERIFY(w->item("hostedPage"));
        QCOMPARE(prop("results").toInt(), 0);
    }

    // The same component shows a back arrow here but not as the first page of a panel, because the
    // arrow depends on a page lying below it.
    void rootNavigatorHandsBackResult()
    {
        w->call("pushRoot");
        QTRY_VERIFY(w->item("finishHosted"));
        QVERIFY(w->settle());
        // On the window's navigator the page has the gate below it.
        QTRY_VERIFY(w->item("pageBarBack"));
        w->click(w->item("finishHosted"));
        QTRY_COMPARE(prop("results").toInt(), 1);
        QCOMPARE(prop("lastResult").toString(), QStringLiteral("c42"));
        QTRY_VERIFY(w->item("gatePage"));
    }

    // Each way of leaving without the confirm button counts as a no, so the callback gets false
    // instead of being left out.
    void confirmAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("confirm button") << "accept" << true;
        QTest::newRow("取消") << "cancel" << false;
        QTest::newRow("click outside") << "outside" << false;
        QTest::newRow("escape") << "escape" << false;
    }
    void confirmAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        w->call("ask", {false});
        QTRY_VERIFY(w->item("confirmAccept"));
        QTest::qWait(200);
        QQuickItem *cancel = w->item("confirmCancel");
        QQuickItem *accept = w->item("confirmAccept");
        // The no-button comes first.
        QVERIFY(cancel->mapToScene({0, 0}).x() < accept->mapToScene({0, 0}).x());
        QCOMPARE(cancel->property("text").toString(), QStringLiteral("取消"));
        QCOMPARE(accept->property("text").toString(), QStringLiteral("删除"));
        if (how == QLatin1String("accept"))
            w->click(accept);
        else if (how == QLatin1String("cancel"))
            w->click(cancel);
        else if (how == QLatin1String("outside"))
            w->click(outside());
        else
            w->key(Qt::Key_Escape);
        // The count is checked first because the initial string "unset" converts to true, and
        // lastAnswer alone could look like a yes before any callback ran.
        QTRY_COMPARE(prop("answers").toInt(), 1);
        QCOMPARE(prop("lastAnswer").toBool(), answer);
        QTRY_VERIFY(!w->item("confirmAccept"));
    }

    void confirmShowsMessageAsPlainText()
    {
        w->call("ask", {true});
        QTRY_VERIFY(w->item("confirmMessage"));
        QQuickItem *message = w->item("confirmMessage");
        // The text property reads the same whether or not the markup is rendered, so the format
        // check that follows is what proves that the tags are shown literally.
        QCOMPARE(message->property("text").toString(), QStringLiteral("<b>m</b>"));
        QCOMPARE(message->property("textFormat").toInt(), 0); // Text.PlainText
        // The danger flag paints the confirm label red.
        const QColor red = w->item("confirmAccept")->property("textColor").value<QColor>();
        // The limits accept a range of reds instead of one exact shade: 244, 67, 54 passes, while
        // an orange of 255, 165, 0 fails on its green part.
        QVERIFY(red.red() > 200 && red.green() < 100);
    }

    void toastShowsTextAndQueues()
    {
        w->call("toast", {QStringLiteral("<i>网络错误</i>")});
        QTRY_VERIFY(w->item("toastBar"));
        QQuickItem *text = QmlWindow::find(w->item("toastBar"), QStringLiteral("snackBarText"), true);
        QVERIFY(text);
        // Polled, since the bar can be found before its text is filled in.
        QTRY_COMPARE(text->property("text").toString(), QStringLiteral("<i>网络错误</i>"));
        QCOMPARE(text->property("textFormat").toInt(), 0);
        // A second toast waits for the first instead of replacing it.
        w->call("toast", {QStringLiteral("第二条")});
        QTest::qWait(100);
        // The same text item is read again, so a second toast that took over the bar would show up
        // here as 第二条.
        QCOMPARE(text->property("text").toString(), QStringLiteral("<i>网络错误</i>"));
    }

    void toastIsAboveAnOpenPanel()
    {
        w->call("openPanel");
        QTRY_VERIFY(w->item("hostedPage"));
        w->call("toast", {QStringLiteral("x")});
        QTRY_VERIFY(w->item("toastBar"));
        // The stacking value belongs to the popup, which is not an item itself. The way there
        // leads from the bar to its visual parent and from that to its QObject parent.
        QObject *toastPopup = w->item("toastBar")->parentItem()->parent();
        QVERIFY(toastPopup);
        // The toast was opened after the panel, so a mere equal z would leave their order to the
        // opening sequence; a strictly higher z is required.
        QVERIFY(toastPopup->property("z").toReal() > panel()->property("z").toReal());
    }
};

QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
