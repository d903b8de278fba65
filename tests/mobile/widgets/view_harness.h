#pragma once

#include "support/qml_test_support.h"

#include <QByteArray>
#include <QQuickItem>
#include <QString>

// A window around one view under test, in the app's theme, with the conversation snack host.
inline QByteArray viewHarness(const QByteArray &body, const QByteArray &extra = {})
{
    return QByteArray(R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    id: window
    width: 800
    height: 700
    visible: true
    property var events: []
    function note(e) { events = events.concat([e]) }
    Item {
        id: pane
        objectName: "pane"
        anchors.fill: parent
        function showSnack(text, duration, actionText, action) { snacks.showSnack(text, duration, actionText, action) }
)QML") + body
        + R"QML(
        ChatSnackHost { id: snacks; objectName: "snacks"; anchors.fill: parent }
    }
)QML" + extra
        + "\n}\n";
}

// Picture loads that fail are an expected path in these tests (missing local files, unreachable
// hosts); the image element reports each one as a warning, which would otherwise fail the run.
inline void muteImageLoadWarnings()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &ctx, const QString &msg) {
        if (type == QtWarningMsg && msg.contains(QLatin1String("QQuickImage: ")))
            return;
        if (previous)
            previous(type, ctx, msg);
    });
}

inline QString textOf(const QmlWindow &w, const QString &objectName)
{
    return w.textOf(objectName);
}
