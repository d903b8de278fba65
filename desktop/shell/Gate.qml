import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

// The window's first page: a progress indicator while the session starts, the main window while a
// user is signed in, the sign-in page otherwise. Signing in and out switches it by itself; each sign-in
// makes the main window anew and each sign-out an empty sign-in page.
Item {
    id: gate
    objectName: "gate"
    required property DesktopNav nav

    readonly property Item page: loader.item
    // How long a start-up may take before its progress indicator shows.
    property int spinnerDelay: 500

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: ImProvider.booting ? startingPage : ImProvider.signedIn ? homePage : gate._authPage()
    }

    // The sign-in page loads its types when it is first shown: a start with a stored session does
    // not wait for them. Kept where reading it notifies nothing, as a binding makes it.
    readonly property var _made: ({})
    function _authPage() {
        if (!_made.auth) {
            _made.auth = Qt.createComponent(Qt.resolvedUrl("../auth/AuthPage.qml"), Component.PreferSynchronous, gate)
            if (_made.auth.status === Component.Error)
                console.warn(_made.auth.errorString())
        }
        return _made.auth
    }

    Component {
        id: startingPage
        Rectangle {
            id: starting
            objectName: "startingPage"
            // The person's theme comes with their settings, late on a slow server; until then the
            // page follows the desktop, so a dark desktop does not get a white window at every start.
            color: AppTheme.isDark || SystemTheme.dark ? AppTheme.dark.pageBackground : AppTheme.pageBackground
            // A start that ends soon shows no spinner: it would only flash, and each of its frames
            // takes the processor from the start itself.
            property bool spinnerDue: false
            Timer {
                interval: gate.spinnerDelay
                running: true
                onTriggered: starting.spinnerDue = true
            }
            Loader {
                anchors.centerIn: parent
                active: starting.spinnerDue
                source: "StartingIndicator.qml"
            }
        }
    }
    Component {
        id: homePage
        HomeShell {
            nav: gate.nav
        }
    }
}
