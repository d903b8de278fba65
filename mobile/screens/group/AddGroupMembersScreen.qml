import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "添加成员": the friends who are not members yet, ticked in order and added in one request.
ScreenPage {
    id: page
    objectName: "addGroupMembersScreen"
    required property string chatId
    title: "添加成员"
    barVisible: vm.exists

    readonly property alias model: vm

    barActions: TextButton {
        objectName: "addMembersAction"
        text: vm.actionText
        enabled: vm.selectedCount > 0
        onClicked: vm.add()
    }

    AddGroupMembersModel {
        id: vm
        provider: ImProvider
        chatId: page.chatId
        onSnack: text => page.showSnack(text)
        onAdded: page.close(undefined)
    }

    Label {
        objectName: "groupMissing"
        anchors.centerIn: parent
        visible: !vm.exists
        text: "群组不存在"
        font.pixelSize: 16
        color: AppTheme.secondaryText
    }

    ListView {
        id: list
        objectName: "addMemberList"
        // No current item: its hidden highlight would slide after each change, a frame at a time.
        currentIndex: -1
        anchors.fill: parent
        visible: vm.exists
        clip: true
        model: vm.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }
        delegate: FriendTickRow {
            width: list.width
            onToggled: userId => vm.toggle(userId)
        }
    }
}
