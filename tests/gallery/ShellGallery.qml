import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

// The window shell's pages on their own, for screenshots (scripts/screenshot):
//   scene: "auth" | "register" | "errors" | "home" | "badges"; section (home): a DeskSection name.
ApplicationWindow {
    id: window
    property bool dark: false
    property string scene: "auth"
    property string section: "chats"

    width: 1200
    height: 780
    visible: true
    title: "TAVRO"
    color: AppTheme.pageBackground
    onDarkChanged: AppTheme.isDark = dark
    Material.theme: AppTheme.current.materialTheme
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppTheme.surfaceForeground

    DesktopNav { id: deskNav }

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: window.scene === "home" ? home : window.scene === "badges" ? badges : auth
    }
    // Properties arrive after the window is made, so the scene is set up a moment later.
    Timer {
        interval: 200
        running: true
        onTriggered: {
            const page = loader.item
            if (window.scene === "register" || window.scene === "errors")
                page.model.registerMode = true
            if (window.scene === "errors")
                page.model.submitRegister()
            if (window.scene === "home")
                deskNav.select(DeskSection[window.section.charAt(0).toUpperCase() + window.section.slice(1)])
        }
    }
    Component { id: auth; AuthPage { } }
    Component { id: home; HomeShell { nav: deskNav } }
    Component {
        id: badges
        Rectangle {
            color: "#1B2836"
            Row {
                anchors.centerIn: parent
                spacing: 24
                RailButton { iconName: "chat_bubble"; current: true; badge: deskNav.badgeText(100) }
                RailButton { iconName: "explore"; badge: deskNav.badgeText(7) }
                RailButton { iconName: "contacts"; badge: deskNav.badgeText(42) }
            }
        }
    }
    DialogHost { }
}
