pragma Singleton
import QtQuick
import QtQuick.Controls.Material

// The window's two looks and the values every page reads. The root sets `isDark` from the theme mode
// and applies `current` through Material on the window:
//   Material.theme: AppTheme.current.materialTheme; Material.primary/accent: AppTheme.primary;
//   Material.background: AppTheme.background; Material.foreground: AppTheme.surfaceForeground.
QtObject {
    id: theme

    readonly property ThemeData light: ThemeData {
        isDark: false
        primary: "#3390EC"; primaryForeground: "#FFFFFF"
        secondary: "#03DAC6"; secondaryForeground: "#000000"
        error: "#B00020"; errorForeground: "#FFFFFF"
        surface: "#FFFFFF"; surfaceForeground: "#000000"
        background: "#FFFFFF"
        pageBackground: "#FFFFFF"
        appBarBackground: "#FFFFFF"; appBarForeground: "#000000"
        darkStatusIcons: true
        divider: "#E8E8E8"
        fabBackground: "#3390EC"; fabForeground: "#FFFFFF"
        textFieldFill: "#F0F0F0"; textFieldHint: "#8E8E93"
    }

    readonly property ThemeData dark: ThemeData {
        isDark: true
        primary: "#6AB3F3"; primaryForeground: "#FFFFFF"
        secondary: "#03DAC6"; secondaryForeground: "#000000"
        error: "#CF6679"; errorForeground: "#000000"
        surface: "#17212B"; surfaceForeground: "#FFFFFF"
        background: "#121212"
        pageBackground: "#17212B"
        appBarBackground: "#17212B"; appBarForeground: "#FFFFFF"
        darkStatusIcons: false
        divider: "#2B3945"
        fabBackground: "#6AB3F3"; fabForeground: "#FFFFFF"
        textFieldFill: "#232E3C"; textFieldHint: "#708499"
    }

    // Set by the root: true while the dark look is shown.
    property bool isDark: false
    readonly property ThemeData current: isDark ? dark : light

    readonly property color primary: current.primary
    readonly property color primaryForeground: current.primaryForeground
    readonly property color secondary: current.secondary
    readonly property color secondaryForeground: current.secondaryForeground
    readonly property color error: current.error
    readonly property color errorForeground: current.errorForeground
    readonly property color surface: current.surface
    readonly property color surfaceForeground: current.surfaceForeground
    readonly property color background: current.background
    readonly property color pageBackground: current.pageBackground
    readonly property color appBarBackground: current.appBarBackground
    readonly property color appBarForeground: current.appBarForeground
    readonly property color divider: current.divider
    readonly property color fabBackground: current.fabBackground
    readonly property color fabForeground: current.fabForeground
    readonly property color textFieldFill: current.textFieldFill
    readonly property color textFieldHint: current.textFieldHint
    readonly property color secondaryText: current.secondaryText
    readonly property color disabledText: current.disabledText
    readonly property color snackBarBackground: current.snackBarBackground
    readonly property color snackBarForeground: current.snackBarForeground
    readonly property color hoverOverlay: current.hoverOverlay
    readonly property color pressOverlay: current.pressOverlay

    // Shared by both looks.
    readonly property real dividerThickness: 0.5
    readonly property int appBarHeight: 56
    readonly property real appBarElevation: 0
    readonly property real appBarScrolledElevation: 0.5
    readonly property int fabElevation: 2
    readonly property int textFieldRadius: 12
    readonly property int textFieldPaddingH: 16
    readonly property int textFieldPaddingV: 10
    readonly property int listRowPaddingH: 16
    readonly property int snackBarRadius: 10
    readonly property int dialogRadius: 4
    readonly property int panelRadius: 12

    // The CJK face first and the colour-emoji face behind it (the application font carries both; see
    // app_fonts.h). QML texts that set a family of their own use `fontFamily`.
    readonly property string fontFamily: Qt.platform.os === "windows" ? "Microsoft YaHei UI" : "Noto Sans CJK SC"
    readonly property string emojiFontFamily: Qt.platform.os === "windows" ? "Segoe UI Emoji" : "Noto Color Emoji"
}
