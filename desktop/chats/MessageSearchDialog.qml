import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile
import Tavro.Desktop

// Searches conversations by name as one types, and messages on Enter. It goes when it closes.
WorkspaceDialog {
    id: searchDialog
    objectName: "searchDialog"
    title: "搜索"
    contentWidth: 420
    contentHeight: 380

    // A conversation chosen from the list, and the hits of a message search; each once, as it closes.
    signal showChat(string chatId)
    signal showResults(string query, var hits)

    onClosed: destroy()

    MessageSearchModel {
        id: search
        provider: ImProvider
        onFound: function (query, hits) {
            searchDialog.close()
            searchDialog.showResults(query, hits)
        }
    }

    actions: [
        TextButton {
            objectName: "searchClose"
            text: "关闭"
            onClicked: searchDialog.close()
        },
        Button {
            objectName: "searchRun"
            text: "搜消息"
            highlighted: true
            enabled: !search.busy
            font.capitalization: Font.MixedCase
            onClicked: search.run()
        }
    ]

    onOpened: queryField.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        LineInput {
            id: queryField
            objectName: "searchQuery"
            Layout.fillWidth: true
            focus: true
            selectByMouse: true
            placeholderText: "会话名称，回车搜索消息内容"
            onTextChanged: search.text = text
            onAccepted: search.run()
        }
        Text {
            objectName: "searchError"
            Layout.fillWidth: true
            visible: search.error.length > 0
            text: search.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.error
            font.pixelSize: 13
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "searchBusy"
                anchors.centerIn: parent
                visible: search.busy
                running: visible
            }
            ListView {
                objectName: "searchChats"
                // No current item: its hidden highlight would slide after each change, a frame at a time.
                currentIndex: -1
                anchors.fill: parent
                clip: true
                visible: !search.busy
                model: search.conversations
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { }
                delegate: ItemDelegate {
                    id: chatRow
                    required property var modelData
                    required property int index
                    objectName: "searchChat_" + modelData.chatId
                    width: ListView.view.width
                    height: 56
                    leftPadding: 4
                    contentItem: Row {
                        spacing: 12
                        UserAvatar {
                            anchors.verticalCenter: parent.verticalCenter
                            size: 40
                            initials: chatRow.modelData.initials
                            color: chatRow.modelData.avatarColor
                            icon: chatRow.modelData.isGroup ? "group" : ""
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: chatRow.width - 64
                            text: chatRow.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: AppTheme.surfaceForeground
                            font.pixelSize: 15
                        }
                    }
                    onClicked: {
                        const id = modelData.chatId
                        searchDialog.close()
                        searchDialog.showChat(id)
                    }
                }
            }
        }
    }
}
