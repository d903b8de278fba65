import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// The frame of the conversation list's dialogs: a title, a content area of a fixed size and a row of
// actions at the bottom right. A click outside or Escape closes it; the opener destroys it on `closed`.
Dialog {
    id: dialog
    // Set contentWidth and contentHeight to the size of the content area.
    // The area between the title and the actions.
    default property alias body: bodySlot.data
    // The action buttons, right-aligned in order.
    property alias actions: actionRow.data

    anchors.centerIn: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    topPadding: 16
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
        objectName: "dialogTitle"
        text: dialog.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        font.pixelSize: 20
        font.weight: Font.Medium
        color: AppTheme.surfaceForeground
    }

    contentItem: Item {
        id: bodySlot
    }

    footer: Item {
        implicitHeight: 52
        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }
}
