#pragma once

#include "support/qml_test_support.h"

#include <QByteArray>
#include <QString>

// The desktop's thread view of one conversation in a window of the app's theme (setDark() switches
// it), on the window's root navigator, with the window's dialog host. `viewLines` are further QML
// lines of the view.
inline QByteArray threadHarness(const QString &chatId, const QByteArray &viewLines = {})
{
    return themedWindowQml(900, 700, R"QML(
    function setDark(on) { AppTheme.isDark = on }
    // The window's root navigator, as the app has it: the picture viewer covers the window from it.
    Navigator {
        objectName: "rootNavigator"
        anchors.fill: parent
        initialItem: ThreadView {
            objectName: "thread"
            )QML" + viewLines + "\n            chatId: \"" + chatId.toUtf8() + R"QML("
        }
    }
    DialogHost { objectName: "dialogs" }
)QML");
}
