import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

// Picks one contact to chat with. It goes when it closes.
WorkspaceDialog {
    id: contactDialog
    objectName: "contactDialog"
    title: "选择联系人"
    contentWidth: 360
    contentHeight: 420
    property var contacts: []
    property string chosen: ""

    // Once, when the dialog has closed: the chosen user id, "" for none.
    signal picked(string userId)

    onClosed: {
        picked(chosen)
        destroy()
    }

    actions: [
        TextButton {
            objectName: "contactCancel"
            text: "取消"
            onClicked: contactDialog.close()
        }
    ]

    Text {
        objectName: "noContacts"
        anchors.centerIn: parent
        visible: contactDialog.contacts.length === 0
        text: "还没有联系人"
        textFormat: Text.PlainText
        color: AppTheme.secondaryText
        font.pixelSize: 14
    }
    ListView {
        objectName: "contactList"
        // No current item: its hidden highlight would slide after each change, a frame at a time.
        currentIndex: -1
        anchors.fill: parent
        clip: true
        visible: contactDialog.contacts.length > 0
        model: contactDialog.contacts
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }
        delegate: ItemDelegate {
            id: contactRow
            required property var modelData
            required property int index
            objectName: "contactRow" + index
            width: ListView.view.width
            height: 60
            leftPadding: 4
            contentItem: Row {
                spacing: 12
                UserAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 40
                    initials: contactRow.modelData.initials
                    color: contactRow.modelData.avatarColor
                    avatar: contactRow.modelData.avatar
                    showPresence: true
                    online: contactRow.modelData.online
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: contactRow.width - 64
                    spacing: 2
                    Text {
                        objectName: "contactName"
                        width: parent.width
                        text: contactRow.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: AppTheme.surfaceForeground
                        font.pixelSize: 15
                        font.weight: Font.Medium
                    }
                    Text {
                        width: parent.width
                        text: "IM " + contactRow.modelData.imNumber
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: ChatColors.secondaryText
                        font.pixelSize: 13
                    }
                }
            }
            onClicked: {
                contactDialog.chosen = modelData.userId
                contactDialog.close()
            }
        }
    }
}
