import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavro.Mobile
import Tavro.Desktop

// The window's first page while a user is signed in: the rail, a divider, and to the right the banner
// of incoming-message notices above the current section's workspace.
Item {
    id: shell
    objectName: "homeShell"
    required property DesktopNav nav

    readonly property alias model: model
    readonly property Item workspace: workspaceLoader.item

    // Opens a conversation from an incoming-message notice (the banner's open action).
    function openNotice(chatId) {
        shell.nav.showChat(chatId)
    }

    HomeShellModel {
        id: model
        provider: ImProvider
        nav: shell.nav
    }

    // The view is synchronised after the first frame, as the page then is on screen.
    Component.onCompleted: Qt.callLater(model.start)

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rail {
            Layout.fillHeight: true
            Layout.preferredWidth: 76
            nav: shell.nav
        }
        Rectangle {
            objectName: "railDivider"
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: AppTheme.isDark ? "#2B3945" : "#E8E8E8"
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Takes no space while there are no notices.
            IncomingChatBanner {
                objectName: "incomingChatBanner"
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 8
                Layout.bottomMargin: 4
                Layout.preferredHeight: implicitHeight
                notices: ImProvider.incomingNotices
                onDismiss: messageId => ImProvider.dismissIncomingNotice(messageId)
                onOpen: conversationId => shell.openNotice(conversationId)
            }

            // Each section change makes the workspace anew, so no page state survives leaving it.
            Loader {
                id: workspaceLoader
                objectName: "workspace"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: {
                    switch (shell.nav.section) {
                    case DeskSection.Contacts: return contactsWorkspace
                    case DeskSection.Calls: return callsWorkspace
                    case DeskSection.Moments: return momentsWorkspace
                    case DeskSection.Account: return accountWorkspace
                    default: return chatsWorkspace
                    }
                }
                onLoaded: {
                    if (item && item.hasOwnProperty("nav"))
                        item.nav = shell.nav
                }
            }
        }
    }

    // The workspaces of the five sections; each receives the window's DesktopNav as `nav` where it
    // declares one.
    Component {
        id: chatsWorkspace
        ChatWorkspace { objectName: "chatsWorkspace" }
    }
    Component {
        id: contactsWorkspace
        EmptyWorkspace { objectName: "contactsWorkspace"; icon: "contacts"; title: "联系人" }
    }
    Component {
        id: callsWorkspace
        EmptyWorkspace { objectName: "callsWorkspace"; icon: "phone"; title: "通话" }
    }
    Component {
        id: momentsWorkspace
        EmptyWorkspace { objectName: "momentsWorkspace"; icon: "explore"; title: "朋友圈" }
    }
    Component {
        id: accountWorkspace
        EmptyWorkspace { objectName: "accountWorkspace"; icon: "person"; title: "我的" }
    }
}
