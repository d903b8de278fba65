import QtQuick
import Tavro.Mobile

// The picture of a local file, decoded off the event loop, with `errorView` in its place when the
// file cannot be read. A network path is never opened.
Item {
    id: view
    // The local file path.
    property string path
    property int fillMode: Image.PreserveAspectFit
    // Decode at this size (smaller pictures decode faster); empty for the file's own size.
    property size sourceSize
    // Shown when the picture cannot be read; nothing when null.
    property Component errorView: null
    readonly property bool failed: image.status === Image.Error || (path.length > 0 && image.source.toString().length === 0)
    readonly property bool ready: image.status === Image.Ready
    property alias image: image

    implicitWidth: image.implicitWidth
    implicitHeight: image.implicitHeight

    Image {
        id: image
        anchors.fill: parent
        asynchronous: true
        cache: false
        fillMode: view.fillMode
        sourceSize: view.sourceSize
        source: view.path.length > 0 ? Device.localFileUrl(view.path) : ""
        visible: !view.failed
    }

    Loader {
        anchors.fill: parent
        active: view.failed && view.errorView !== null
        sourceComponent: view.errorView
    }
}
