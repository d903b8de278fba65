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
        Repeater {
            model: page.sources
            delegate: Item {
                id: slide
                required property string modelData
                property real zoom: 1
                Image {
                    anchors.centerIn: parent
                    width: parent.width
                    height: parent.height
                    scale: slide.zoom
                    source: slide.modelData
                    fillMode: Image.PreserveAspectFit
                }
                PinchHandler {
                    property real lastScale: 1
                    target: null
                    onActiveChanged: lastScale = 1
                    onScaleChanged: {
                        slide.zoom = Math.max(1, Math.min(4, slide.zoom * scale / lastScale))
                        lastScale = scale
                    }
                }
                WheelHandler {
                    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                    onWheel: event => slide.zoom = Math.max(1, Math.min(4, slide.zoom * Math.pow(1.0015, event.angleDelta.y)))
                }
            }
        }
    }
}
