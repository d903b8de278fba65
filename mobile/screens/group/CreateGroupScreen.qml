import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "新建群组": a name, an optional introduction and the friends ticked in order; leaves with the new
// conversation id. The search shares the contact query of the desktop contacts list, so it is not
// reset here, and the field starts empty even when the list opens filtered.
ScreenPage {
    id: page
    objectName: "createGroupScreen"
    title: "新建群组"

    readonly property alias model: vm

    barActions: TextButton {
        objectName: "createGroupAction"
        text: "创建"
        onClicked: vm.create(nameField.text, introArea.text)
    }

    CreateGroupModel {
        id: vm
        provider: ImProvider
        onSnack: text => page.showSnack(text)
        onCreated: chatId => page.close(chatId)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        FormField {
            id: nameField
            objectName: "groupNameField"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 8
            label: "群名称"
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.preferredHeight: introArea.implicitHeight + 2 * AppTheme.textFieldPaddingV
            radius: AppTheme.textFieldRadius
            color: AppTheme.textFieldFill
            // Two lines high; longer text scrolls inside.
            LinesField {
                id: introArea
                objectName: "groupIntroField"
                anchors.fill: parent
                anchors.leftMargin: AppTheme.textFieldPaddingH
                anchors.rightMargin: AppTheme.textFieldPaddingH
                anchors.topMargin: AppTheme.textFieldPaddingV
                anchors.bottomMargin: AppTheme.textFieldPaddingV
                hint: "群简介（可选）"
                minLines: 2
                maxLines: 2
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Label {
                text: "选择成员"
                font.pixelSize: 15
                font.weight: Font.Medium
                color: AppTheme.surfaceForeground
                Layout.fillWidth: true
            }
            Label {
                objectName: "selectedCount"
                text: "已选 " + vm.selectedCount + " 人"
                font.pixelSize: 13
                color: AppTheme.secondaryText
            }
        }
        SearchField {
            objectName: "groupContactSearch"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            hint: "搜索联系人"
            onChanged: text => vm.setQuery(text)
        }
        ListView {
            id: list
            objectName: "groupFriendList"
            // No current item: its hidden highlight would slide after each change, a frame at a time.
            currentIndex: -1
            Layout.fillWidth: true
            Layout.fillHeight: true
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
}
