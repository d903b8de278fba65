import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

// The application window. ImProvider is made and started by the C++ root (app_root.h) before this
// loads; the window owns the navigation state, the root navigator whose first page is the gate, the
// dialog host and the layer for the incoming call screen.
ApplicationWindow {
    id: window
    objectName: "appWindow"
    title: "TAVRO"
    width: 1200
    height: 780
    minimumWidth: 960
    minimumHeight: 640
    // The root shows the window once the start-up allows (app_root.h).

    // The navigation state of the main window; it outlives every sign-in.
    readonly property alias nav: deskNav
    readonly property alias rootNavigator: rootNav
    readonly property alias windowLayer: callLayer
    // The call screen (a Component or its file), made with { sessionId }; none opens nothing. Named by
    // file so that its types load with the first call, not with the window.
    property var incomingCallPage: Qt.resolvedUrl("../../Mobile/screens/call/VoiceCallScreen.qml")

    // Theme mode 0 follows the system, 2 is dark, anything else light.
    readonly property bool dark: ImProvider.themeMode === 2 || (ImProvider.themeMode === 0 && SystemTheme.dark)

    // The incoming-call hook of ImProvider: the call screen above whatever page or panel is shown.
    function openIncomingCall(sessionId) {
        return openCallScreen(sessionId)
    }
    // The call screen of a call, placed here or ringing, above whatever page or panel is shown.
    function openCallScreen(sessionId) {
        if (!incomingCallPage)
            return null
        return callLayer.push(incomingCallPage, { sessionId: sessionId })
    }
    Component.onCompleted: CallScreen.window = window

    Binding {
        target: AppTheme
        property: "isDark"
        value: window.dark
    }
    Material.theme: AppTheme.current.materialTheme
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppTheme.surfaceForeground
    color: AppTheme.pageBackground
    // Everything is drawn clipped to the window, as the lists are clipped to their panes. The OpenGL
    // backend links a program of its own for each material drawn with a clip and without one, so this
    // halves the programs that the first frame compiles and keeps in memory. A clip to the whole
    // window cuts nothing.
    contentItem.clip: true
    Binding {
        target: window.Overlay.overlay
        property: "clip"
        value: true
    }

    // Nothing of an ended session stays on screen: its panels, dialogs and sheets close, pages pushed
    // above the gate leave, and the gate shows the sign-in page.
    readonly property bool _signedIn: ImProvider.signedIn
    on_SignedInChanged: {
        if (_signedIn)
            return
        SessionViews.closeSessionPopups(window)
        rootNav.popToFirst()
    }

    DesktopNav {
        id: deskNav
    }

    Navigator {
        id: rootNav
        objectName: "rootNavigator"
        anchors.fill: parent
        initialItem: Gate {
            nav: deskNav
        }
    }

    DialogHost {
        objectName: "dialogHost"
    }

    WindowLayer {
        id: callLayer
    }
}
