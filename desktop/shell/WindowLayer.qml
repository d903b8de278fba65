import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// A full-window layer above every panel and dialog (toasts excepted), with a navigator of its own:
// the incoming call screen goes here, over whatever page or panel is shown. The layer closes when its
// first page leaves.
Popup {
    id: layer
    readonly property alias navigator: layerNav

    // Pushes `page` (Component or URL) with `properties`; `onResult` receives its result.
    function push(page, properties, onResult) {
        const item = layerNav.depth === 0
            ? layerNav.pushPage(page, properties, onResult, true)
            : layerNav.pushPage(page, properties, onResult)
        open()
        return item
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    // Above every panel, dialog and sheet of the pages.
    readonly property int layerBand: Layers.Call
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    background: null

    contentItem: Navigator {
        id: layerNav
        objectName: "windowLayerNavigator"
        firstPageLeavable: true
        onFirstPageLeft: layer.close()
    }

    onClosed: layerNav.clear(StackView.Immediate)
}
