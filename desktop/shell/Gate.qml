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

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: ImProvider.booting ? startingPage : ImProvider.signedIn ? homePage : authPage
    }

    Component {
        id: startingPage
        Rectangle {
            objectName: "startingPage"
            color: AppTheme.pageBackground
            BusyIndicator {
                objectName: "startingIndicator"
                anchors.centerIn: parent
                running: true
            }
        }
    }
    Component {
        id: homePage
        HomeShell {
            nav: gate.nav
        }
    }
    Component {
        id: authPage
        AuthPage { }
    }
}
