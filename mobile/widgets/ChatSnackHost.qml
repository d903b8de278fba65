import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// Snack bars for the conversation views, with an optional action: the message bubbles find the
// nearest `showSnack` above them. A duration of 0 keeps the bar until it is dismissed or its action
// is used. A new bar replaces the one on show. Fill the pane with it; it takes no input outside the bar.
Item {
    id: host
    property real bottomMargin: 24
    readonly property string currentText: _text
    readonly property string currentAction: _actionText

    property string _text
    property string _actionText
    property var _action: null

    function showSnack(text, duration, actionText, action) {
        if (!text || String(text).length === 0)
            return
        _text = String(text)
        _actionText = actionText ? String(actionText) : ""
        _action = action || null
        const d = duration === undefined ? 4000 : duration
        if (d > 0) {
            life.interval = d
            life.restart()
        } else {
            life.stop()
        }
    }

    function dismiss() {
        life.stop()
        _text = ""
        _actionText = ""
        _action = null
    }

    // Runs the action of the bar on show, as its button does.
    function triggerAction() {
        const action = _action
        dismiss()
        if (action)
            action()
    }

    z: 100

    Timer {
        id: life
        onTriggered: host.dismiss()
    }

    Elevated {
        id: bar
        objectName: "chatSnackBar"
        visible: host._text.length > 0
        elevation: 6
        radius: AppTheme.snackBarRadius
        color: AppTheme.snackBarBackground
        anchors.horizontalCenter: parent.horizontalCenter
        y: host.height - height - host.bottomMargin
        width: Math.min(Math.max(label.implicitWidth + actionButton.width + 40, 288), host.width - 48)
        height: Math.max(48, label.implicitHeight + 28)

        Text {
            id: label
            objectName: "chatSnackText"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: actionButton.visible ? actionButton.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: host._text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: AppTheme.snackBarForeground
            font.pixelSize: 14
        }
        Button {
            id: actionButton
            objectName: "chatSnackAction"
            visible: host._actionText.length > 0
            width: visible ? implicitWidth : 0
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: host._actionText
            Material.foreground: AppTheme.isDark ? "#3390EC" : "#6AB3F3"
            onClicked: host.triggerAction()
        }
    }
}
