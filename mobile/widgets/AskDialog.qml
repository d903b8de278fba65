import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// A yes-or-no question for the full-page screens, which cannot reach the window's dialog host:
// the cancel label ("取消" unless given) first, then the confirm label. Anything but the confirm button answers no.
Dialog {
    id: dialog
    objectName: "askDialog"
    property string message
    property string confirmText
    property string cancelText: "取消"
    property bool danger: false
    // The confirm label as a filled button instead of a text button.
    property bool filled: false

    // Emitted once: true for the confirm button.
    signal answered(bool yes)

    property bool _yes: false

    anchors.centerIn: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(400, (parent ? parent.width : 400) - 80)
    padding: 24
    topPadding: 20
    bottomPadding: 4

    Overlay.modal: Rectangle {
        color: "#8A000000"
        Accessible.name: "关闭"
    }
    background: Elevated {
        color: AppTheme.surface
        radius: AppTheme.dialogRadius
        elevation: 24
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
        NumberAnimation { property: "scale"; from: 0.92; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }

    header: Label {
        objectName: "confirmTitle"
        text: dialog.title
        textFormat: Text.PlainText
        visible: text.length > 0
        wrapMode: Text.Wrap
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        font.pixelSize: 20
        font.weight: Font.Medium
        color: AppTheme.surfaceForeground
    }

    contentItem: Label {
        objectName: "confirmMessage"
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 15
        lineHeight: 1.25
        color: AppTheme.secondaryText
    }

    footer: Item {
        implicitHeight: 52
        RowLayout {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            TextButton {
                objectName: "confirmCancel"
                text: dialog.cancelText
                focusPolicy: Qt.TabFocus
                onClicked: dialog.close()
            }
            TextButton {
                objectName: "confirmAccept"
                visible: !dialog.filled
                text: dialog.confirmText
                focusPolicy: Qt.TabFocus
                textColor: dialog.danger ? "#F44336" : AppTheme.primary
                onClicked: dialog._accept()
            }
            FilledButton {
                objectName: "confirmAccept"
                visible: dialog.filled
                text: dialog.confirmText
                focusPolicy: Qt.TabFocus
                fill: dialog.danger ? "#F44336" : AppTheme.primary
                onClicked: dialog._accept()
            }
        }
    }

    function _accept() {
        _yes = true
        close()
    }

    onClosed: answered(_yes)
}
