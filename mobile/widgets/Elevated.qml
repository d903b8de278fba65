import QtQuick
import QtQuick.Controls.Material.impl

// A rounded surface that casts the Material shadow of its `elevation`. The shadow is a shader effect,
// which the software scene graph cannot draw, so there the surface goes without it rather than vanish.
Rectangle {
    id: surface
    property int elevation: 0

    // Hidden surfaces (an empty banner, a toast bar at rest) make no layer at all.
    layer.enabled: visible && elevation > 0 && GraphicsInfo.api !== GraphicsInfo.Software
        && GraphicsInfo.api !== GraphicsInfo.Unknown
    layer.effect: ElevationEffect {
        elevation: surface.elevation
    }
}
