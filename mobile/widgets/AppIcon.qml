import QtQuick
import Tavro.Mobile

// A monochrome 24-unit icon drawn from its outline, so it renders alike in every scene-graph backend
// and takes any colour. Add an outline to `outlines` to give a new icon a name.
Canvas {
    id: icon
    // The icon's name in `outlines`.
    property string name
    property color color: AppTheme.surfaceForeground

    readonly property var outlines: ({
        "arrow_back": "M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z",
        "close": "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z",
        "download": "M19 9h-4V3H9v6H5l7 7 7-7zM5 18v2h14v-2H5z",
        "image": "M21 19V5c0-1.1-.9-2-2-2H5c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h14c1.1 0 2-.9 2-2zM8.5 13.5l2.5 3.01L14.5 12l4.5 6H5l3.5-4.5z",
        "broken_image": "M21 5v6.59l-3-3.01-4 4.01-4-4-4 4-3-3.01V5c0-1.1.9-2 2-2h14c1.1 0 2 .9 2 2zm-3 6.42l3 3.01V19c0 1.1-.9 2-2 2H5c-1.1 0-2-.9-2-2v-6.58l3 2.99 4-4 4 4 4-3.99z",
        "error_outline": "M11 15h2v2h-2zm0-8h2v6h-2zm.99-5C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 0-8-3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8z",
        "check": "M9 16.17L4.83 12l-1.42 1.41L9 19 21 7l-1.41-1.41z"
    })

    implicitWidth: 24
    implicitHeight: 24
    renderTarget: Canvas.Image
    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const outline = outlines[name]
        if (!outline || width <= 0 || height <= 0)
            return
        ctx.scale(width / 24, height / 24)
        ctx.fillStyle = icon.color
        ctx.path = outline
        ctx.fill()
    }
}
