pragma Singleton
import QtQuick

// The one way to the call screen from every desktop view: CallScreen.open(sessionId) shows the call
// screen of that call in the window's layer above every panel and dialog. The window installs itself.
QtObject {
    // The application window (it has openCallScreen); it registers itself.
    property var window: null

    function open(sessionId) {
        return window ? window.openCallScreen(sessionId) : null
    }
}
