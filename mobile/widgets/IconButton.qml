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
    // A press puts the tooltip away until the pointer leaves, so it never covers the menu or panel
    // that the button opens.
    // Off while what the button opened stands where the tooltip would show.
    property bool tooltipAllowed: true
    ToolTip.visible: tooltip.length > 0 && tooltipAllowed && hovered && !_tipDismissed
    ToolTip.text: tooltip
    ToolTip.delay: 500
    property bool _tipDismissed: false
    onPressed: _tipDismissed = true
    onHoveredChanged: if (!hovered) _tipDismissed = false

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
