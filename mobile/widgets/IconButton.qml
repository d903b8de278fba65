import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// A round tool button with an AppIcon and an optional tooltip.
ToolButton {
    id: button
    // The AppIcon name.
    property string iconName
    property color iconColor: Material.foreground
    property string tooltip

    implicitWidth: 48
    implicitHeight: 48
    Accessible.name: tooltip
    ToolTip.visible: tooltip.length > 0 && hovered
    ToolTip.text: tooltip
    ToolTip.delay: 500
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            name: button.iconName
            color: button.iconColor
            opacity: button.enabled ? 1 : 0.38
        }
    }
}
