import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// A filled button with an optional leading icon. Its colour reaches its top and bottom edges, unlike
// Material's own button, which leaves 6 of its height empty above and below.
Button {
    id: button
    // AppIcon name; empty for none.
    property string iconName
    property color fill: AppTheme.primary
    property color foreground: AppTheme.primaryForeground

    implicitHeight: 40
    topInset: 0
    bottomInset: 0
    verticalPadding: 0
    horizontalPadding: 16
    font.pixelSize: 14
    font.weight: Font.Medium
    font.capitalization: Font.MixedCase

    background: Rectangle {
        objectName: "buttonBackground"
        implicitWidth: 64
        radius: 4
        color: !button.enabled ? Qt.rgba(button.fill.r, button.fill.g, button.fill.b, 0.38)
             : button.down ? Qt.darker(button.fill, 1.15)
             : button.hovered ? Qt.lighter(button.fill, 1.06) : button.fill
    }
    contentItem: ButtonFace {
        button: button
        iconName: button.iconName
        color: button.foreground
    }
}
