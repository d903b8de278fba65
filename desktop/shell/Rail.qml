import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavro.Mobile
import Tavro.Desktop

// The navigation rail of the main window: the mark at the top, four sections, a gap and the account
// section at the bottom. A tap selects the section.
Rectangle {
    id: rail
    required property DesktopNav nav

    implicitWidth: 76
    color: "#1B2836"

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        spacing: 14

        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            Layout.bottomMargin: 14
            name: "chat_bubble"
            color: "white"
        }
        RailButton {
            objectName: "rail_chats"
            Layout.alignment: Qt.AlignHCenter
            label: "聊天"
            iconName: "chat_bubble"
            current: rail.nav.section === DeskSection.Chats
            badge: rail.nav.badgeText(ImProvider.totalUnread)
            onClicked: rail.nav.select(DeskSection.Chats)
        }
        RailButton {
            objectName: "rail_contacts"
            Layout.alignment: Qt.AlignHCenter
            label: "联系人"
            iconName: "contacts"
            current: rail.nav.section === DeskSection.Contacts
            onClicked: rail.nav.select(DeskSection.Contacts)
        }
        RailButton {
            objectName: "rail_calls"
            Layout.alignment: Qt.AlignHCenter
            label: "通话"
            iconName: "phone"
            current: rail.nav.section === DeskSection.Calls
            onClicked: rail.nav.select(DeskSection.Calls)
        }
        RailButton {
            objectName: "rail_moments"
            Layout.alignment: Qt.AlignHCenter
            label: "朋友圈"
            iconName: "explore"
            current: rail.nav.section === DeskSection.Moments
            badge: rail.nav.badgeText(ImProvider.momentsUnread)
            onClicked: rail.nav.select(DeskSection.Moments)
        }
        Item {
            Layout.fillHeight: true
        }
        RailButton {
            objectName: "rail_account"
            Layout.alignment: Qt.AlignHCenter
            label: "我的"
            iconName: "person"
            current: rail.nav.section === DeskSection.Account
            onClicked: rail.nav.select(DeskSection.Account)
        }
    }
}
