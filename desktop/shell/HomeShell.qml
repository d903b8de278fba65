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
    Component.onCompleted: {
        Dialogs.chatOpener = function (chatId) { shell.nav.showChat(chatId) }
        Qt.callLater(model.start)
    }
    Component.onDestruction: Dialogs.chatOpener = null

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

            // Takes no space while there are no notices (a layout leaves out what is not visible).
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
                readonly property int section: shell.nav.section
                onSectionChanged: show()
                Component.onCompleted: show()
                // The chats workspace is part of the first frame; the others load their types when first
                // opened, so the window does not wait for four sections it does not show.
                function show() {
                    const screens = "qrc:/qt/qml/Tavro/Mobile/screens/"
                    switch (section) {
                    case DeskSection.Contacts:
                        setSource(Qt.resolvedUrl("../contacts/ContactsWorkspace.qml"), {
                            addFriendScreen: screens + "profile/AddFriendScreen.qml",
                            createGroupScreen: screens + "group/CreateGroupScreen.qml",
                            qrCodeScreen: screens + "profile/QrCodeScreen.qml"
                        })
                        break
                    case DeskSection.Calls:
                        setSource(Qt.resolvedUrl("../calls/CallsWorkspace.qml"))
                        break
                    case DeskSection.Moments:
                        setSource(Qt.resolvedUrl("../moments/MomentsWorkspace.qml"), {
                            publishScreen: screens + "moments/PublishMomentScreen.qml"
                        })
                        break
                    case DeskSection.Account:
                        setSource(Qt.resolvedUrl("../account/AccountWorkspace.qml"))
                        break
                    default:
                        sourceComponent = chatsWorkspace
                    }
                }
                onLoaded: {
                    if (item && item.hasOwnProperty("nav"))
                        item.nav = shell.nav
                }
            }
        }
    }

    // Each workspace receives the window's DesktopNav as `nav` where it declares one.
    Component {
        id: chatsWorkspace
        ChatWorkspace {
            objectName: "chatsWorkspace"
            createGroupScreen: "qrc:/qt/qml/Tavro/Mobile/screens/group/CreateGroupScreen.qml"
            qrCodeScreen: "qrc:/qt/qml/Tavro/Mobile/screens/profile/QrCodeScreen.qml"
        }
    }
}
