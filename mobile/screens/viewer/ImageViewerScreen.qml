import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// One picture full-page on black, zoomable (0.8 to 2.5 times) and movable, with "保存到相册".
ScreenPage {
    id: page
    objectName: "imageViewerScreen"
    // The picture's server path, address or local file path.
    required property string source

    readonly property real minZoom: 0.8
    readonly property real maxZoom: 2.5
    readonly property alias zoom: stage.zoom
    readonly property alias saving: model.saving

    // Multiplies the zoom by `factor` around the point (in the page's body), within the limits.
    function zoomBy(factor, px, py) {
        stage.zoomAround(factor, px === undefined ? viewport.width / 2 : px, py === undefined ? viewport.height / 2 : py)
    }
    function save() {
        model.save()
    }

    title: "图片"
    Material.theme: Material.Dark
    background: Rectangle { color: "black" }
    bar.barColor: "black"
    bar.foregroundColor: "white"

    barActions: [
        IconButton {
            objectName: "viewerSave"
            visible: model.canSave && !model.saving
            iconName: "download"
            iconColor: "white"
            tooltip: "保存到相册"
            onClicked: model.save()
        },
        Item {
            objectName: "viewerSaving"
            visible: model.saving
            implicitWidth: 48
            implicitHeight: 48
            BusyIndicator {
                anchors.centerIn: parent
                width: 20
                height: 20
                padding: 0
                running: parent.visible
                Material.accent: "white"
            }
        }
    ]

    ImageViewerModel {
        id: model
        source: page.source
        onFinished: text => page.showSnack(text)
    }

    Component {
        id: unavailable
        Item {
            Text {
                objectName: "viewerUnavailable"
                anchors.centerIn: parent
                text: "图片无法打开"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 16
            }
        }
    }

    Item {
        id: viewport
        anchors.fill: parent
        clip: true

        Loader {
            anchors.fill: parent
            active: !model.remote && !model.localExists
            sourceComponent: unavailable
        }

        Item {
            id: stage
            objectName: "viewerStage"
            property real zoom: 1
            // Keeps the zoom within the limits and the point under the cursor in place.
            function zoomAround(factor, px, py) {
                const next = Math.max(page.minZoom, Math.min(page.maxZoom, zoom * factor))
                if (next === zoom)
                    return
                const ratio = next / zoom
                const cx = viewport.width / 2 + x
                const cy = viewport.height / 2 + y
                x += (px - cx) * (1 - ratio)
                y += (py - cy) * (1 - ratio)
                zoom = next
            }
            width: viewport.width
            height: viewport.height
            visible: model.remote || model.localExists
            transform: Scale {
                origin.x: stage.width / 2
                origin.y: stage.height / 2
                xScale: stage.zoom
                yScale: stage.zoom
            }

            Image {
                id: picture
                objectName: "viewerPicture"
                anchors.fill: parent
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                source: model.pictureUrl
                visible: status !== Image.Error && source.toString().length > 0
            }
            Loader {
                anchors.fill: parent
                active: picture.status === Image.Error || picture.source.toString().length === 0
                sourceComponent: unavailable
            }
        }

        DragHandler {
            target: stage
            enabled: stage.visible
        }
        PinchHandler {
            property real lastScale: 1
            target: null
            enabled: stage.visible
            onActiveChanged: lastScale = 1
            onScaleChanged: {
                stage.zoomAround(scale / lastScale, centroid.position.x, centroid.position.y)
                lastScale = scale
            }
        }
        WheelHandler {
            enabled: stage.visible
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => stage.zoomAround(Math.pow(1.0015, event.angleDelta.y), point.position.x, point.position.y)
        }
    }
}
