import QtQuick
import QtQuick.Controls.Material

// One complete look of the window. AppTheme holds the two instances; pages read AppTheme's shortcuts.
QtObject {
    required property bool isDark
    readonly property int materialTheme: isDark ? Material.Dark : Material.Light

    required property color primary
    required property color primaryForeground
    required property color secondary
    required property color secondaryForeground
    required property color error
    required property color errorForeground
    required property color surface
    required property color surfaceForeground
    required property color background
    required property color pageBackground
    required property color appBarBackground
    required property color appBarForeground
    // Status icons over the app bar: dark icons on a light bar.
    required property bool darkStatusIcons
    required property color divider
    required property color fabBackground
    required property color fabForeground
    required property color textFieldFill
    required property color textFieldHint

    // Secondary and disabled text, the toolkit's usual opacities of the surface's text colour.
    readonly property color secondaryText: Qt.rgba(surfaceForeground.r, surfaceForeground.g, surfaceForeground.b, 0.6)
    readonly property color disabledText: Qt.rgba(surfaceForeground.r, surfaceForeground.g, surfaceForeground.b, 0.38)
    // A snack bar is the surface's text colour at 80% over the surface, its text the surface colour.
    readonly property color snackBarBackground: Qt.tint(surface, Qt.rgba(surfaceForeground.r, surfaceForeground.g, surfaceForeground.b, 0.8))
    readonly property color snackBarForeground: surface
    // Hover and press washes over rows and buttons.
    readonly property color hoverOverlay: Qt.rgba(surfaceForeground.r, surfaceForeground.g, surfaceForeground.b, 0.04)
    readonly property color pressOverlay: Qt.rgba(surfaceForeground.r, surfaceForeground.g, surfaceForeground.b, 0.10)
}
