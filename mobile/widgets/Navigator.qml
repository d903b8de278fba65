import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// A page stack that hands each page's result back to whoever pushed it:
//   nav.pushPage(component, { id: "3" }, function (result) { ... })
// A page leaves with `nav.closePage(page, result)` (ScreenPage.close does that) or by a back request
// (`nav.back()`); the callback then runs with the result, undefined when there was none.
// The first page normally stays; with `firstPageLeavable` leaving it emits `firstPageLeft(result)`
// instead, which is how a hosted panel closes itself.
StackView {
    id: nav

    // The window's layer host places the popups of the pages it shows (Layers); the overlay is
    // asked for so that it exists before the first popup shows.
    readonly property Item _layerOverlay: Overlay.overlay
    on_LayerOverlayChanged: Layers.watch(_layerOverlay)
    Component.onCompleted: Layers.watch(_layerOverlay)

    // Marks this item for Nav.of(), which walks up the parents to the nearest navigator.
    readonly property bool isTavroNavigator: true
    // Leaving the first page emits firstPageLeft instead of doing nothing.
    property bool firstPageLeavable: false

    signal firstPageLeft(var result)

    // The callbacks of pushed pages: { item, callback, removed, result }. The initial item has none.
    property var _entries: []
    // The first page finished while covered (removePage): { result }, else null.
    property var _removedFirst: null

    // Pushes `page` (a Component or a URL) with the given properties; `onResult` receives the page's
    // result when it leaves. Returns the page item. Pass `immediate` to skip the transition.
    function pushPage(page, properties, onResult, immediate) {
        const item = push(page, properties || {}, immediate ? StackView.Immediate : StackView.PushTransition)
        if (!item)
            return null
        _entries.push({ item: item, callback: onResult || null })
        return item
    }

    // True when `item` is the bottom page of this navigator.
    function isFirstPage(item) {
        return depth > 0 && get(0) === item
    }

    // Leaves `item` (and every page above it) with `result` for its caller.
    function closePage(item, result) {
        const index = _indexOf(item)
        if (index < 0)
            return
        if (index === 0) {
            if (firstPageLeavable)
                firstPageLeft(result)
            return
        }
        _popTo(index - 1, item, result)
    }

    // Leaves `item` alone, without the pages above it: a page that has finished while another one
    // covers it goes as soon as it is uncovered, and the page above stays where it is.
    function removePage(item, result) {
        const index = _indexOf(item)
        if (index < 0)
            return
        if (index === depth - 1) {
            closePage(item, result)
            return
        }
        const entry = _entries.find(e => e.item === item)
        if (entry) {
            entry.removed = true
            entry.result = result
        } else {
            _removedFirst = { result: result }
        }
    }

    // Leaves the top page with `result`.
    function popPage(result) {
        if (depth > 0)
            closePage(currentItem, result)
    }

    // A back request: the top page leaves without a result.
    function back() {
        // A page may keep the request for itself (a mode of its own that the back action leaves
        // first); it answers true from handleBack then.
        const top = currentItem
        if (top && typeof top.handleBack === "function" && top.handleBack())
            return
        popPage(undefined)
    }

    // Returns to the first page; from the first page itself this does nothing.
    function popToFirst() {
        if (depth > 1)
            _popTo(0, null, undefined)
    }

    function _indexOf(item) {
        for (let i = 0; i < depth; ++i) {
            if (get(i, StackView.DontLoad) === item)
                return i
        }
        return -1
    }

    // Pops down to the page at `keep`; `resultItem` receives `result`, every other leaving page none.
    // Callbacks run top page first, after the stack has changed.
    function _popTo(keep, resultItem, result) {
        const leaving = []
        for (let i = depth - 1; i > keep; --i)
            leaving.push(get(i, StackView.DontLoad))
        const calls = []
        for (const item of leaving) {
            const at = _entries.findIndex(e => e.item === item)
            if (at >= 0) {
                calls.push({ callback: _entries[at].callback, result: item === resultItem ? result : undefined })
                _entries.splice(at, 1)
            }
        }
        pop(get(keep, StackView.DontLoad))
        for (const call of calls) {
            if (call.callback)
                call.callback(call.result)
        }
        // The page now on top may have finished while it was covered.
        const top = currentItem
        const topEntry = _entries.find(e => e.item === top)
        if (topEntry && topEntry.removed) {
            closePage(top, topEntry.result)
        } else if (!topEntry && depth === 1 && _removedFirst) {
            const first = _removedFirst
            _removedFirst = null
            closePage(top, first.result)
        }
    }
}
