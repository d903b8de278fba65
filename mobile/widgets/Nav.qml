pragma Singleton
import QtQuick

// Finds the navigator a view belongs to, so a page or a control inside it can open pages without
// being handed one.
QtObject {
    // The nearest Navigator above `item`, or null.
    function of(item) {
        for (let it = item; it; it = it.parent) {
            if (it.isTavroNavigator === true)
                return it
        }
        return null
    }

    // Pushes `page` on the nearest navigator of `context`; see Navigator.pushPage.
    function push(context, page, properties, onResult) {
        const nav = of(context)
        return nav ? nav.pushPage(page, properties, onResult) : null
    }
}
