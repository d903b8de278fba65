import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

// One section of the rail: a rounded tile with the section's icon, its label as the tooltip and a red
// count badge at its top right.
AbstractButton {
    id: button
    // AppIcon name.
    property string iconName
    // The tooltip.
    property string label
    property bool current: false
    // The badge's text (DesktopNav.badgeText); empty for no badge.
    property string badge

    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.name: label
    ToolTip.visible: hovered && label.length > 0
    ToolTip.text: label
    ToolTip.delay: 400

    background: Rectangle {
        radius: 14
        color: button.current ? "#3390EC" : Qt.rgba(1, 1, 1, button.hovered ? 0.12 : 0.06)
        Behavior on color { ColorAnimation { duration: 160 } }
    }
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            name: button.iconName
            color: "white"
        }
    }

    Rectangle {
        id: badge
        objectName: "railBadge"
        visible: button.badge.length > 0
        x: parent.width - width + 6
        y: -5
        height: 18
        width: Math.max(height, badgeText.implicitWidth + 10)
        radius: height / 2
        color: "#E53935"
        border.color: "#1B2836"
        border.width: 2
        Text {
            id: badgeText
            objectName: "railBadgeText"
            anchors.centerIn: parent
            text: button.badge
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 10
            font.weight: Font.Bold
        }
    }
}
