/*
 * Loads a tiny QML window whose value() function switches the theme and returns one named property
 * as text, then compares that text with a table of light and dark values. Each row of
 * colours_data() drives one run of colours(), which builds a fresh window and asks for the light
 * value first, then the dark one. Colours and plain numbers share the same columns because both
 * are compared as strings.
 */
#include "support/qml_test_support.h"

#include <QColor>
#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

namespace {
const QByteArray kHarness = R"QML(
import QtQuick
import Tavro.Mobile
Window {
    visible: true
    width: 100
    height: 100
    // The active theme's value after switching, as every page reads it.
    function value(name, dark) {
        AppTheme.isDark = dark
        return String(AppTheme[name])
    }
}
)QML";
} // namespace

class TstAppTheme : public QObject {
    Q_OBJECT
private slots:
    void colours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        // An opaque QML colour turned into a string reads as lower-case #rrggbb, so the expected
        // text must be spelled that way.
        QTest::newRow("primary") << "primary" << "#3390ec" << "#6ab3f3";
        QTest::newRow("on primary") << "primaryForeground" << "#ffffff" << "#ffffff";
        QTest::newRow("secondary") << "secondary" << "#03dac6" << "#03dac6";
        QTest::newRow("on secondary") << "secondaryForeground" << "#000000" << "#000000";
        QTest::newRow("error") << "error" << "#b00020" << "#cf6679";
        QTest::newRow("on error") << "errorForeground" << "#ffffff" << "#000000";
        QTest::newRow("surface") << "surface" << "#ffffff" << "#17212b";
        QTest::newRow("on surface") << "surfaceForeground" << "#000000" << "#ffffff";
        QTest::newRow("background") << "background" << "#ffffff" << "#121212";
        QTest::newRow("page") << "pageBackground" << "#ffffff" << "#17212b";
        QTest::newRow("app bar") << "appBarBackground" << "#ffffff" << "#17212b";
        QTest::newRow("app bar text") << "appBarForeground" << "#000000" << "#ffffff";
        QTest::newRow("divider") << "divider" << "#e8e8e8" << "#2b3945";
        QTest::newRow("fab") << "fabBackground" << "#3390ec" << "#6ab3f3";
        QTest::newRow("field fill") << "textFieldFill" << "#f0f0f0" << "#232e3c";
        QTest::newRow("field hint") << "textFieldHint" << "#8e8e93" << "#708499";
        // Numbers go through the same String() call, so they are expected without trailing zeros.
        QTest::newRow("divider thickness") << "dividerThickness" << "0.5" << "0.5";
        QTest::newRow("field radius") << "textFieldRadius" << "12" << "12";
        QTest::newRow("snack bar radius") << "snackBarRadius" << "10" << "10";
    }
    void colours()
    {
        QFETCH(QString, name);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        QmlWindow w;
        QVERIFY(w.load(kHarness));
        QCOMPARE(w.call("value", {name, false}).toString(), light);
        // The window is still the one used for light, so where the two values differ this also
        // shows the property following a later change of isDark.
        QCOMPARE(w.call("value", {name, true}).toString(), dark);
    }
};

QTEST_MAIN(TstAppTheme)
#include "tst_app_theme.moc"
