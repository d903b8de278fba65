import QtQuick
import Tavro.Mobile

// The theme's thin divider line, never thinner than one pixel of the screen it is on: a line of half
// a pixel at 100 % scaling covers no pixel centre and would not be drawn at all (or, in a column of
// such lines, every other one).
Rectangle {
    implicitHeight: Math.max(AppTheme.dividerThickness, 1 / Math.max(1, Screen.devicePixelRatio))
    height: implicitHeight
    color: AppTheme.divider
}
