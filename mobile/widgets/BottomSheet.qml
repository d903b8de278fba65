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
    y: parent ? parent.height - height * reveal : 0
    // How far the sheet stands out of the bottom edge, 0 to 1. The transitions animate this with both
    // ends given: an exit that left `y` itself at the bottom edge would make the next enter slide from
    // there to there, so a reopened sheet stayed out of sight behind its dim layer.
    property real reveal: 1

    Overlay.modal: Rectangle {
        color: "#8A000000"
        Accessible.name: "关闭"
    }
    // Standing on the bottom edge of a page in the desktop's panel, whose corners are rounded too.
    readonly property bool _inPanel: {
        for (let it = parent; it; it = it.parent) {
            if (it.objectName === "panelNavigator")
                return true
        }
        return false
    }
    background: Elevated {
        color: AppTheme.surface
        elevation: 16
        radius: AppTheme.panelRadius
        // Only the top corners are rounded, unless the panel's bottom corners are beneath.
        Rectangle {
            objectName: "sheetSquareBottom"
            visible: !sheet._inPanel
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: AppTheme.surface
        }
    }
    enter: Transition {
        NumberAnimation { property: "reveal"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "reveal"; from: 1; to: 0; duration: 180; easing.type: Easing.InCubic }
    }
}
