pragma Singleton
import QtQuick

// Opens the picture viewer from anywhere: `ImageViewer.openImageViewer(this, message.content)`.
// (A singleton names the page by URL: holding its type would make the module depend on itself.)
QtObject {
    readonly property url screen: Qt.resolvedUrl("ImageViewerScreen.qml")

    // Pushes the viewer on the nearest navigator of `context`; nothing for an empty source. Returns
    // at once with the page; its result is not awaited.
    function openImageViewer(context, source) {
        if (source === undefined || source === null || String(source).length === 0)
            return null
        for (let it = context; it; it = it.parent) {
            if (it.isTavroNavigator === true)
                return it.pushPage(screen, { source: String(source) })
        }
        return null
    }
}
