import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "添加好友": look a person up by IM number, then add them or, for a friend, open the conversation.
ScreenPage {
    id: page
    objectName: "addFriendScreen"
    // Opens a private conversation where the host shows conversations; see UserProfileCardScreen.
    property var chatOpener: null
    readonly property alias model: model

    signal chatRequested(string chatId)

    title: "添加好友"

    AddFriendModel {
        id: model
        provider: ImProvider
        onNotice: function (text) { page.showSnack(text) }
        onChatOpened: function (chatId) {
            page.chatRequested(chatId)
            if (page.navigator) {
                Nav.push(page, PageDirectory.find("ChatDetailScreen"), { chatId: chatId })
                return
            }
            if (page.chatOpener)
                page.chatOpener(chatId)
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            FormField {
                id: imField
                objectName: "imNumberField"
                Layout.fillWidth: true
                label: "IM 号"
                hint: "8 位数字"
                outlined: true
                maxLength: 8
                inputMethodHints: Qt.ImhDigitsOnly
                onAccepted: model.search(text)
            }
            Button {
                objectName: "searchButton"
                Layout.fillWidth: true
                enabled: !model.searching
                highlighted: true
                Material.background: AppTheme.primary
                text: model.searching ? "" : "查找"
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    running: model.searching
                    visible: running
                }
                onClicked: model.search(imField.text)
            }
            Text {
                objectName: "searchError"
                Layout.fillWidth: true
                visible: model.error.length > 0
                text: model.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: AppTheme.error
                font.pixelSize: 14
            }

            ColumnLayout {
                objectName: "foundUser"
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: model.action.length > 0
                spacing: 12
                RowLayout {
                    spacing: 12
                    UserAvatar {
                        size: 48
                        initials: model.found.initials || ""
                        color: model.found.avatarColor || "#3390EC"
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            objectName: "foundNickname"
                            Layout.fillWidth: true
                            text: model.found.nickname || ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 16
                            font.weight: Font.Medium
                            color: AppTheme.surfaceForeground
                        }
                        Text {
                            objectName: "foundLine"
                            Layout.fillWidth: true
                            text: "@" + (model.found.username || "") + "  " + (model.found.imNumber || "")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: AppTheme.secondaryText
                        }
                    }
                }
                Text {
                    objectName: "foundSelf"
                    visible: model.action === "self"
                    text: "这是你自己的 IM 号"
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: AppTheme.secondaryText
                }
                Button {
                    objectName: "foundChat"
                    Layout.fillWidth: true
                    visible: model.action === "chat"
                    text: "发消息"
                    onClicked: model.openChat()
                }
                Button {
                    objectName: "foundAdd"
                    Layout.fillWidth: true
                    visible: model.action === "add"
                    enabled: !model.adding
                    highlighted: true
                    Material.background: AppTheme.primary
                    text: model.adding ? "" : "添加好友"
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        running: model.adding
                        visible: running
                    }
                    onClicked: model.add()
                }
            }
        }
    }
}
