#pragma once

#include "support/qml_test_support.h"

#include <QByteArray>
#include <QString>

// The desktop's thread view of one conversation in a window of the app's theme (setDark() switches
// it), with the window's dialog host. `viewLines` are further QML lines of the view.
inline QByteArray threadHarness(const QString &chatId, const QByteArray &viewLines = {})
{
    return themedWindowQml(900, 700, R"QML(
    function setDark(on) { AppTheme.isDark = on }
    ThreadView {
        objectName: "thread"
        anchors.fill: parent
        )QML" + viewLines + "\n        chatId: \"" + chatId.toUtf8() + R"QML("
    }
    DialogHost { objectName: "dialogs" }
)QML");
}
