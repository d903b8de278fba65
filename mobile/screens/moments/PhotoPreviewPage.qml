import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// The photos of a moment being written, whole and zoomable, side by side; it only shows.
ScreenPage {
    id: page
    objectName: "photoPreviewPage"
    required property var sources
    required property int index

    title: (swipe.currentIndex + 1) + "/" + sources.length
    Material.theme: Material.Dark
    background: Rectangle { color: "black" }
    bar.barColor: "black"
    bar.foregroundColor: "white"

    SwipeView {
        id: swipe
        objectName: "previewSwipe"
        anchors.fill: parent
        currentIndex: page.index
        clip: true
        // A zoomed photo takes the drag for itself, to be moved around.
        interactive: !currentItem || currentItem.zoom <= 1
        Repeater {
            model: page.sources
            delegate: Flickable {
                id: slide
                required property string modelData
                required property int index
                objectName: "previewSlide_" + index
                readonly property real minZoom: 1
                readonly property real maxZoom: 4
                property real zoom: 1
                // Zooms to `next` (within the limits) keeping the point (px, py) of the slide in place.
                function zoomAround(next, px, py) {
                    next = Math.max(minZoom, Math.min(maxZoom, next))
                    if (next === zoom)
                        return
                    const ratio = next / zoom
                    const x = (contentX + px) * ratio - px
                    const y = (contentY + py) * ratio - py
                    zoom = next
                    contentX = Math.max(0, Math.min(contentWidth - width, x))
                    contentY = Math.max(0, Math.min(contentHeight - height, y))
                }
                contentWidth: width * zoom
                contentHeight: height * zoom
                boundsBehavior: Flickable.StopAtBounds
                interactive: zoom > 1
                clip: true
                // The handlers stand on the moving content, so their points are content points.
                Image {
                    width: slide.contentWidth
                    height: slide.contentHeight
                    source: slide.modelData
                    fillMode: Image.PreserveAspectFit
                }
                PinchHandler {
                    property real lastScale: 1
                    target: null
                    onActiveChanged: lastScale = 1
                    onScaleChanged: {
                        slide.zoomAround(slide.zoom * scale / lastScale, centroid.position.x - slide.contentX,
                                         centroid.position.y - slide.contentY)
                        lastScale = scale
                    }
                }
                WheelHandler {
                    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                    onWheel: event => slide.zoomAround(slide.zoom * Math.pow(1.0015, event.angleDelta.y),
                                                       point.position.x - slide.contentX,
                                                       point.position.y - slide.contentY)
                }
            }
        }
    }
}
