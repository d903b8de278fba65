import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// An outlined button with an optional leading icon, the same size as FilledButton.
Button {
    id: button
    // AppIcon name; empty for none.
    property string iconName
    property color foreground: AppTheme.primary

    implicitHeight: 40
    topInset: 0
    bottomInset: 0
    verticalPadding: 0
    horizontalPadding: 16
    flat: true
    font.pixelSize: 14
    font.weight: Font.Medium
    font.capitalization: Font.MixedCase

    background: Rectangle {
        objectName: "buttonBackground"
        implicitWidth: 64
        radius: 4
        color: button.down ? AppTheme.pressOverlay : button.hovered ? AppTheme.hoverOverlay : "transparent"
        border.width: 1
        border.color: button.enabled ? button.foreground : AppTheme.disabledText
    }
    contentItem: ButtonFace {
        button: button
        iconName: button.iconName
        color: button.enabled ? button.foreground : AppTheme.disabledText
    }
}
