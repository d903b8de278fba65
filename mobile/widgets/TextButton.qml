import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// A flat button with coloured text, as dialogs and bars use.
Button {
    id: button
    // The label's colour; the theme's primary colour unless given.
    property color textColor: AppTheme.primary

    flat: true
    font.weight: Font.Medium
    font.capitalization: Font.MixedCase
    Material.foreground: textColor
    contentItem: Text {
        text: button.text
        font: button.font
        color: button.enabled ? button.textColor : AppTheme.disabledText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
