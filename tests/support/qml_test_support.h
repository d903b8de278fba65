#pragma once

// Loading real QML of the two modules in a QtTest, offscreen. A test executable links
//   ${TAVRO_UI_LIBS} (see the top CMakeLists.txt)
// and writes TAVRO_IMPORT_QML_MODULES() once at file scope.

#include "mobile/widgets/popup_teardown.h"

#include <QGuiApplication>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariantMap>
#include "desktop/shell/qml_modules.h"
#include <memory>


// The source of a window of both modules in the app's theme, as the application's own window sets it,
// around `body`.
inline QByteArray themedWindowQml(int width, int height, const QByteArray &body)
{
    return R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    width: )QML" + QByteArray::number(width) + "\n    height: " + QByteArray::number(height) + R"QML(
    visible: true
    color: AppTheme.pageBackground
    Material.theme: AppTheme.current.materialTheme
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppTheme.surfaceForeground
)QML" + body + "}\n";
}

// One QML window made from source text. The window closes its popups before it goes (see
// popup_teardown.h) and is shown and exposed when load() returns true.
// The shown popup of that name in the window, wherever it was made (a page's popups are children of
// the page's items, not of the window); null while none shows.
inline QObject *shownPopup(QQuickWindow *window, const QString &name)
{
    if (!window)
        return nullptr;
    const auto shown = [&](QObject *o) {
        return o->objectName() == name && o->inherits("QQuickPopup") && o->property("visible").toBool();
    };
    for (QObject *o : window->findChildren<QObject *>(name)) {
        if (shown(o))
            return o;
    }
    QList<QQuickItem *> items{window->contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i) {
        items += items.at(i)->childItems();
        for (QObject *o : items.at(i)->children()) {
            if (shown(o))
                return o;
        }
    }
    return nullptr;
}

// Waits until the popup of that name has finished opening.
inline bool waitPopupOpened(QQuickWindow *window, const QString &name)
{
    return QTest::qWaitFor([&] {
        QObject *p = shownPopup(window, name);
        return p && p->property("opened").toBool();
    });
}

// Waits until no navigator in the window is running a page transition (a click during one lands on
// a moving page).
inline bool settleWindow(QQuickWindow *window, int timeoutMs = 5000);

// One QML window made from source text. The window closes its popups before it goes (see
// popup_teardown.h) and is shown and exposed when load() returns true.
class QmlWindow {
public:
    QmlWindow() { _engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }
    ~QmlWindow()
    {
        if (_root)
            closePopupsNow(_root.get());
        _root.reset();
    }

    QQmlEngine &engine() { return _engine; }

    // `name` only labels the source in warnings ("Harness.qml:12: ..."); `properties` are set on the
    // root as it is made, before its first frame.
    bool load(const QByteArray &qml, const QString &name = QStringLiteral("Harness.qml"),
        const QVariantMap &properties = {})
    {
        QQmlComponent component(&_engine);
        component.setData(qml, QUrl(QStringLiteral("file:///tavro-tests/") + name));
        _root.reset(component.createWithInitialProperties(properties));
        if (!_root) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        _window = qobject_cast<QQuickWindow *>(_root.get());
        if (!_window)
            return false;
        _window->show();
        return QTest::qWaitForWindowExposed(_window);
    }

    QObject *root() const { return _root.get(); }
    QQuickWindow *window() const { return _window; }

    // The visible item with this object name anywhere in the window, popups included; null if none.
    QQuickItem *item(const QString &objectName, bool visibleOnly = true) const
    {
        return _window ? find(_window->contentItem(), objectName, visibleOnly) : nullptr;
    }

    // The text of the shown item of that name, or a note that none shows (which no expected text matches).
    QString textOf(const QString &objectName) const
    {
        QQuickItem *target = item(objectName);
        return target ? target->property("text").toString() : QStringLiteral("<%1 not shown>").arg(objectName);
    }
    bool shown(const QString &objectName) const { return item(objectName) != nullptr; }

    // The text a shown page's snack bar shows; empty while none shows one. Pages stacked in panels
    // each have their own bar.
    QString snack() const
    {
        QList<QQuickItem *> hosts;
        collect(_window ? _window->contentItem() : nullptr, QStringLiteral("pageSnackBars"), hosts);
        for (QQuickItem *host : hosts) {
            const QString text = host->property("currentText").toString();
            if (!text.isEmpty())
                return text;
        }
        return {};
    }
    // The toast of the window's dialog host.
    QString toast() const
    {
        QObject *dialogs = _root ? _root->findChild<QObject *>(QStringLiteral("dialogs")) : nullptr;
        return dialogs ? dialogs->property("toastText").toString() : QStringLiteral("<no dialog host>");
    }

    // Calls a function of the root object that pushes a page and returns it, and waits out the
    // transition.
    QObject *push(const char *function, const QVariantList &args = {}) const
    {
        QObject *page = call(function, args).value<QObject *>();
        settle();
        return page;
    }

    bool settle(int timeoutMs = 5000) const { return settleWindow(_window, timeoutMs); }

    // Clicks the middle of an item, or a point of the window.
    void click(QQuickItem *target) const
    {
        QVERIFY(target);
        click(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
    }
    void click(const QPointF &scenePoint) const
    {
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, scenePoint.toPoint());
    }
    void key(Qt::Key key) const { QTest::keyClick(_window, key); }
    void rightClick(QQuickItem *target) const
    {
        QVERIFY(target);
        const QPointF p = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(_window, Qt::RightButton, Qt::NoModifier, p.toPoint());
    }
    // Clicks the item of that name once it shows.
    void tap(const QString &objectName) const
    {
        QTRY_VERIFY2(item(objectName), qPrintable(objectName));
        click(item(objectName));
    }
    // The same in a popup: its opening transition is waited out first, as a click during it misses.
    void tapInPopup(const QString &objectName) const
    {
        QTRY_VERIFY2(item(objectName), qPrintable(objectName));
        QTest::qWait(260);
        click(item(objectName));
    }

    // Calls a function of the root object.
    QVariant call(const char *function, const QVariantList &args = {}) const
    {
        QVariant result;
        switch (args.size()) {
        case 0:
            QMetaObject::invokeMethod(_root.get(), function, Q_RETURN_ARG(QVariant, result));
            break;
        case 1:
            QMetaObject::invokeMethod(
                _root.get(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0]));
            break;
        default:
            QMetaObject::invokeMethod(_root.get(), function, Q_RETURN_ARG(QVariant, result),
                Q_ARG(QVariant, args[0]), Q_ARG(QVariant, args[1]));
            break;
        }
        return result;
    }

    static bool anyBusy(QQuickItem *from)
    {
        if (!from)
            return false;
        if (from->property("isTavroNavigator").toBool() && from->property("busy").toBool())
            return true;
        for (QQuickItem *child : from->childItems()) {
            if (anyBusy(child))
                return true;
        }
        return false;
    }

    // Every shown item below `from` (popups included) whose name starts with `prefix`, in tree order.
    static void collect(QQuickItem *from, const QString &prefix, QList<QQuickItem *> &out)
    {
        if (!from || !from->isVisible())
            return;
        if (from->objectName().startsWith(prefix))
            out.append(from);
        for (QQuickItem *child : from->childItems())
            collect(child, prefix, out);
    }

    static QQuickItem *find(QQuickItem *from, const QString &objectName, bool visibleOnly)
    {
        if (!from || (visibleOnly && !from->isVisible()))
            return nullptr;
        if (from->objectName() == objectName)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *hit = find(child, objectName, visibleOnly))
                return hit;
        }
        return nullptr;
    }

private:
    QQmlEngine _engine;
    std::unique_ptr<QObject> _root;
    QQuickWindow *_window = nullptr;
};

inline bool settleWindow(QQuickWindow *window, int timeoutMs)
{
    return QTest::qWaitFor(
        [window] { return !QmlWindow::anyBusy(window ? window->contentItem() : nullptr); }, timeoutMs);
}
