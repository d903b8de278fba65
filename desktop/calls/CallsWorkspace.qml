import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile
import Tavro.Desktop

// The desktop section "通话": the call history on the left, the chosen entry's detail on the right,
// from which the conversation with that person opens or the call is returned.
Item {
    id: workspace
    objectName: "callsWorkspace"
    // The window's navigation state; the detail pane opens conversations through it.
    property DesktopNav nav
    readonly property alias model: flows

    readonly property color lineColor: AppTheme.isDark ? "#2B3945" : "#E8E8E8"
    // How far the list must be pulled past its top to refresh.
    readonly property real pullDistance: 64

    CallsWorkspaceModel {
        id: flows
        provider: ImProvider
        onToast: function (text) { Dialogs.toast(text) }
        onShowChat: function (chatId) {
            if (workspace.nav)
                workspace.nav.showChat(chatId)
        }
        onCallScreenRequested: function (sessionId) { CallScreen.open(sessionId) }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.preferredWidth: 360
            Layout.fillHeight: true
            color: AppTheme.surface

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 56
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        text: "通话"
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: AppTheme.surfaceForeground
                    }
                    BusyIndicator {
                        objectName: "callsRefreshing"
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28
                        height: 28
                        visible: flows.refreshing
                        running: visible
                    }
                }

                ListView {
                    id: list
                    objectName: "callList"
                    // No current item: its hidden highlight would slide after each change, a frame at a time.
                    currentIndex: -1
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: flows.rows
                    // Pulled past its top and let go: the history is fetched again.
                    onDragEnded: {
                        if (verticalOvershoot < -workspace.pullDistance)
                            flows.refresh()
                    }
                    ScrollBar.vertical: ScrollBar {}

                    // An empty history still lies in a list that can be pulled.
                    header: Item {
                        width: list.width
                        height: flows.rows.count === 0 ? Math.max(list.height, 240) : 0
                        visible: flows.rows.count === 0
                        EmptyState {
                            objectName: "callsEmpty"
                            anchors.top: parent.top
                            anchors.topMargin: 80
                            anchors.left: parent.left
                            anchors.right: parent.right
                            icon: "phone"
                            title: "暂无通话记录"
                            subtitle: "语音和视频通话记录将显示在这里"
                        }
                    }

                    delegate: ItemDelegate {
                        id: row
                        required property int index
                        required property string recordId
                        required property string name
                        required property string letters
                        required property color avatarColor
                        required property string avatar
                        required property string label
                        required property string timeText
                        required property bool selected
                        objectName: "callRow_" + recordId
                        width: ListView.view.width
                        height: 68
                        padding: 0
                        onClicked: flows.select(recordId)

                        background: Rectangle {
                            color: row.selected ? Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.12)
                                : row.hovered ? (AppTheme.isDark ? "#202B36" : "#F4F4F5") : "transparent"
                        }
                        contentItem: Item {
                            UserAvatar {
                                id: rowAvatar
                                anchors.left: parent.left
                                anchors.leftMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                size: 44
                                initials: row.letters
                                color: row.avatarColor
                                avatar: row.avatar
                            }
                            Column {
                                anchors.left: rowAvatar.right
                                anchors.leftMargin: 12
                                anchors.right: time.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4
                                Text {
                                    width: parent.width
                                    text: row.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 15
                                    color: AppTheme.surfaceForeground
                                }
                                Text {
                                    objectName: "callLabel"
                                    width: parent.width
                                    text: row.label
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 13
                                    color: AppTheme.secondaryText
                                }
                            }
                            Text {
                                id: time
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.timeText
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: AppTheme.secondaryText
                            }
                            Rectangle {
                                anchors.left: parent.left
                                anchors.leftMargin: 72
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: 1
                                color: workspace.lineColor
                                visible: row.index < list.count - 1
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: workspace.lineColor
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                objectName: "callDetailEmpty"
                anchors.fill: parent
                visible: !flows.hasDetail
                icon: "phone_in_talk"
                title: "通话记录"
                subtitle: "从私聊或群聊可以发起语音和视频通话"
            }

            ColumnLayout {
                objectName: "callDetail"
                anchors.centerIn: parent
                visible: flows.hasDetail
                spacing: 12

                UserAvatar {
                    Layout.alignment: Qt.AlignHCenter
                    size: 88
                    initials: flows.detailLetters
                    color: flows.detailColor
                    avatar: flows.detailAvatar
                }
                Text {
                    objectName: "callDetailName"
                    Layout.alignment: Qt.AlignHCenter
                    text: flows.detailName
                    textFormat: Text.PlainText
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: AppTheme.surfaceForeground
                }
                Text {
                    objectName: "callDetailStart"
                    Layout.alignment: Qt.AlignHCenter
                    text: flows.detailStart
                    textFormat: Text.PlainText
                    color: AppTheme.secondaryText
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 12
                    spacing: 12
                    FilledButton {
                        objectName: "callMessageButton"
                        text: "发消息"
                        iconName: "chat_bubble"
                        onClicked: flows.openChat()
                    }
                    OutlinedButton {
                        objectName: "callBackButton"
                        text: flows.detailVideo ? "视频回拨" : "语音回拨"
                        iconName: flows.detailVideo ? "videocam" : "call"
                        onClicked: flows.redial()
                    }
                }
            }
        }
    }
}
