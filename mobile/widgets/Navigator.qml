import QtQuick
import QtQuick.Controls.Material

// A page stack that hands each page's result back to whoever pushed it:
//   nav.pushPage(component, { id: "3" }, function (result) { ... })
// A page leaves with `nav.closePage(page, result)` (ScreenPage.close does that) or by a back request
// (`nav.back()`); the callback then runs with the result, undefined when there was none.
// The first page normally stays; with `firstPageLeavable` leaving it emits `firstPageLeft(result)`
// instead, which is how a hosted panel closes itself.
StackView {
    id: nav

    // Marks this item for Nav.of(), which walks up the parents to the nearest navigator.
    readonly property bool isTavroNavigator: true
    // Leaving the first page emits firstPageLeft instead of doing nothing.
    property bool firstPageLeavable: false

    signal firstPageLeft(var result)

    // One entry per page on the stack, bottom first: { item, callback }.
    property var _entries: []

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
        _popTo(index - 1, index, result)
    }

    // Leaves the top page with `result`.
    function popPage(result) {
        if (depth > 0)
            closePage(currentItem, result)
    }

    // A back request: the top page leaves without a result.
    function back() {
        popPage(undefined)
    }

    // Returns to the first page; from the first page itself this does nothing.
    function popToFirst() {
        if (depth > 1)
            _popTo(0, -1, undefined)
    }

    function _indexOf(item) {
        for (let i = 0; i < _entries.length; ++i) {
            if (_entries[i].item === item)
                return i
        }
        return -1
    }

    // Pops down to the entry at `keep`; the entry at `resultIndex` receives `result`, the others none.
    function _popTo(keep, resultIndex, result) {
        const left = _entries.splice(keep + 1)
        pop(get(keep))
        for (let i = left.length - 1; i >= 0; --i) {
            const callback = left[i].callback
            if (callback)
                callback(keep + 1 + i === resultIndex ? result : undefined)
        }
    }
}
