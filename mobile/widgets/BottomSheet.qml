import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// A modal sheet that slides up from the bottom of the item it is declared in; a click outside or
// Escape closes it. Put the sheet's content inside; it sizes to the content's implicit height.
Popup {
    id: sheet
    // The sheet never grows taller than this share of its parent.
    property real maxHeightRatio: 0.9
    property real maxSheetWidth: 640

    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    topPadding: 8
    bottomPadding: 8
    width: Math.min(parent ? parent.width : 0, maxSheetWidth)
    height: Math.min(implicitHeight, (parent ? parent.height : 0) * maxHeightRatio)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0

    Overlay.modal: Rectangle {
        color: "#8A000000"
        Accessible.name: "关闭"
    }
    background: Elevated {
        color: AppTheme.surface
        elevation: 16
        radius: 12
        // Only the top corners are rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 12
            color: AppTheme.surface
        }
    }
    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.parent ? sheet.parent.height : 0; duration: 180; easing.type: Easing.InCubic }
    }
}
