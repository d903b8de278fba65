import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "隐私与安全": the users the signed-in user blocked, fetched when the page opens, each with an
// unblock button that asks nothing.
ScreenPage {
    id: page
    objectName: "blockedUsersScreen"
    title: "隐私与安全"

    readonly property alias model: vm

    BlockedUsersModel {
        id: vm
        provider: ImProvider
        onMessage: text => page.showSnack(text)
        Component.onCompleted: load()
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: vm.loading
        visible: vm.loading
    }
    Label {
        objectName: "blockedState"
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: !vm.loading && (vm.hasError || vm.users.count === 0)
        text: vm.hasError ? vm.error : "没有拉黑的用户"
        textFormat: Text.PlainText
        color: AppTheme.secondaryText
        font.pixelSize: 15
    }

    ListView {
        id: list
        objectName: "blockedList"
        // No current item: its hidden highlight would slide after each change, a frame at a time.
        currentIndex: -1
        anchors.fill: parent
        visible: !vm.loading && !vm.hasError
        model: vm.users
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        delegate: Rectangle {
            id: rowItem
            required property string userId
            required property string title
            required property string imNumber
            required property string initials
            required property color avatarColor
            required property string avatar
            required property bool busy
            required property int index
            objectName: "blockedRow_" + userId
            width: list.width
            height: 68
            color: AppTheme.surface

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 12
                UserAvatar {
                    size: 44
                    initials: rowItem.initials
                    color: rowItem.avatarColor
                    avatar: rowItem.avatar
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: rowItem.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 16
                        color: AppTheme.surfaceForeground
                    }
                    Label {
                        Layout.fillWidth: true
                        text: rowItem.imNumber
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: AppTheme.secondaryText
                    }
                }
                TextButton {
                    objectName: "unblock"
                    text: "取消拉黑"
                    enabled: !rowItem.busy
                    onClicked: vm.unblock(rowItem.userId)
                }
            }
            ThinDivider {
                x: 72
                anchors.bottom: parent.bottom
                width: parent.width - 72
                visible: rowItem.index < list.count - 1
            }
        }
    }
}
