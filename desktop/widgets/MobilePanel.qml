import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// The phone-sized modal panel of Dialogs.openMobilePage: a navigator of its own whose first page is
// the hosted page. Leaving that page closes the panel with its result; a click outside closes it with
// none.
Popup {
    id: panel
    // The hosted page (Component or URL) and its properties.
    property var page
    property var pageProperties: ({})
    readonly property alias navigator: innerNav
    readonly property Item hostedPage: innerNav.depth > 0 ? innerNav.get(0) : null
    // A page holding input that must not be thrown away unasked (a draft) sets `leaveGuarded` and
    // answers `requestLeave()` itself; Escape and a click outside then go to it while it is on top,
    // unless one of its own popups is open (the click or the key closes that one).
    readonly property Item _topPage: innerNav.currentItem
    readonly property bool _guarded: _topPage !== null && _topPage.leaveGuarded === true
    function _askTopPage() {
        if (_topPage.popupOpen !== true)
            _topPage.requestLeave()
    }

    // Emitted once, when the panel has closed: the first page's result, undefined for none.
    signal finished(var result)

    property var _result: undefined

    // Closes the panel with `result`.
    function finish(result) {
        _result = result
        close()
    }

    anchors.centerIn: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: _guarded ? Popup.NoAutoClose : Popup.CloseOnPressOutside
    padding: 0
    width: 460
    height: Math.max(520, Math.min(860, (parent ? parent.height : 0) - 72))

    Overlay.modal: Rectangle {
        objectName: "panelBarrier"
        color: "#8A000000"
        Accessible.role: Accessible.Button
        Accessible.name: "关闭"
    }
    // While the top page guards its input, a press beside the panel goes to the page.
    readonly property PressOutsideWatcher _outside: PressOutsideWatcher {
        item: panel.contentItem
        enabled: panel._guarded && panel.opened
        // The page is asked once the press has been handled, or the question it opens would take the
        // same press as one beside itself and close again. A press on another layer above the panel
        // (a dialog, the file picker, a sheet) is that layer's, not one beside the panel.
        onPressedOutside: {
            if (Layers.isTop(panel) && panel._topPage.popupOpen !== true)
                Qt.callLater(panel._askTopPage)
        }
    }

    background: Elevated {
        color: AppTheme.surface
        radius: AppTheme.panelRadius
        elevation: 16
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 160 }
    }

    contentItem: RoundedClip {
        radius: AppTheme.panelRadius
        Navigator {
            id: innerNav
            objectName: "panelNavigator"
            anchors.fill: parent
            firstPageLeavable: true
            focus: true
            onFirstPageLeft: result => panel.finish(result)
            // A back request leaves the top page, the first page included.
            Keys.onEscapePressed: event => {
                if (panel._guarded)
                    panel._askTopPage()
                else if (depth > 1)
                    back()
                else
                    panel.finish(undefined)
                event.accepted = true
            }
        }
    }

    Component.onCompleted: innerNav.pushPage(page, pageProperties, null, true)
    onClosed: finished(_result)
}
