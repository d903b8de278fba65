pragma Singleton
import QtQuick

// Opens the call screen of a placed call from any page: `CallScreens.open(this, sessionId)`. A window
// that keeps a call layer above its panels and dialogs (it has `openCallScreen`) shows it there;
// otherwise the page is pushed on the nearest navigator. Not awaited.
QtObject {
    readonly property url screen: Qt.resolvedUrl("VoiceCallScreen.qml")

    function open(context, sessionId) {
        if (!context || !sessionId || String(sessionId).length === 0)
            return null
        const win = context.Window ? context.Window.window : null
        if (win && typeof win.openCallScreen === "function")
            return win.openCallScreen(String(sessionId))
        for (let it = context; it; it = it.parent) {
            if (it.isTavroNavigator === true)
                return it.pushPage(screen, { sessionId: String(sessionId) })
        }
        return null
    }
}
