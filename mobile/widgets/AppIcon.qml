import QtQuick
import Tavro.Mobile

// A monochrome 24-unit icon by name (the outlines are in icon_shape.cpp), in the surface's foreground
// colour unless given another.
IconShape {
    color: AppTheme.surfaceForeground
}
