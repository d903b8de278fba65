import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "群成员": every member of one group, searchable and in role order. The owner and the admins get an
// action sheet on the members they may manage; everyone else opens the member's profile card.
ScreenPage {
    id: page
    objectName: "groupMembersScreen"
    required property string chatId
    title: vm.title
    barVisible: vm.exists

    readonly property alias model: vm
    readonly property int toastDuration: 1000

    GroupMembersModel {
        id: vm
        provider: ImProvider
        chatId: page.chatId
        onToast: text => page.showSnack(text, page.toastDuration)
    }

    function openCard(userId) {
        Nav.push(page, "qrc:/qt/qml/Tavro/Mobile/screens/profile/UserProfileCardScreen.qml", { userId: userId })
    }

    // The sheet of one member; the page acts on its choice only while it is still shown.
    function showMemberActions(userId) {
        const s = vm.sheet(userId)
        if (!s.entries)
            return null
        const sheet = sheetComponent.createObject(page, { userId: userId, info: s })
        sheet.chosen.connect(function (value) { page._onAction(userId, value, s.muted === true, s.name) })
        sheet.closed.connect(function () { sheet.destroy() })
        sheet.open()
        return sheet
    }

    function _onAction(userId, value, wasMuted, name) {
        switch (value) {
        case "transfer":
            confirmTransfer(userId)
            break
        case "nickname":
            editMemberNickname(userId)
            break
        default:
            vm.run(userId, value, wasMuted)
        }
    }

    function confirmTransfer(userId) {
        return PeopleDialogs.ask(page, { title: "转让群主", message: vm.transferQuestion(userId), confirmText: "确定" },
                                 function (yes) { if (yes) vm.run(userId, "transfer", false) })
    }

    function editMemberNickname(userId) {
        const dialog = nicknameComponent.createObject(page, { userId: userId, initialText: vm.groupNicknameOf(userId) })
        dialog.open()
        return dialog
    }

    Label {
        objectName: "groupMissing"
        anchors.centerIn: parent
        visible: !vm.exists
        text: "群组不存在"
        font.pixelSize: 16
        color: AppTheme.secondaryText
    }

    ColumnLayout {
        anchors.fill: parent
        visible: vm.exists
        spacing: 0

        SearchField {
            objectName: "memberSearch"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 8
            hint: "搜索成员"
            onChanged: text => { vm.query = text }
        }

        ListView {
            id: list
            objectName: "memberList"
            // No current item: its hidden highlight would slide after each change, a frame at a time.
            currentIndex: -1
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: vm.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }

            delegate: ItemDelegate {
                id: row
                required property string userId
                required property bool known
                required property string title
                required property string subtitle
                required property string initials
                required property color avatarColor
                required property string avatar
                required property bool online
                required property bool managed
                objectName: "memberRow_" + userId
                width: list.width
                height: known ? 64 : 0
                visible: known
                padding: 0
                onClicked: row.managed ? page.showMemberActions(row.userId) : page.openCard(row.userId)

                contentItem: RowLayout {
                    spacing: 12
                    UserAvatar {
                        objectName: "memberAvatar"
                        Layout.leftMargin: 16
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 44
                        size: 44
                        initials: row.initials
                        color: row.avatarColor
                        avatar: row.avatar
                        showPresence: true
                        online: row.online
                        TapHandler { onTapped: page.openCard(row.userId) }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "memberTitle"
                            Layout.fillWidth: true
                            text: row.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 16
                            color: AppTheme.surfaceForeground
                        }
                        Label {
                            objectName: "memberSubtitle"
                            Layout.fillWidth: true
                            text: row.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: AppTheme.secondaryText
                        }
                    }
                    IconButton {
                        objectName: "memberMore"
                        Layout.rightMargin: 4
                        visible: row.managed
                        iconName: "more_horiz"
                        iconColor: AppTheme.secondaryText
                        onClicked: page.showMemberActions(row.userId)
                    }
                    Item {
                        visible: !row.managed
                        Layout.preferredWidth: 8
                    }
                }
            }
        }
    }

    Component {
        id: sheetComponent
        BottomSheet {
            id: sheet
            objectName: "memberSheet"
            property string userId
            property var info: ({})
            property string _value: ""
            signal chosen(string value)
            onClosed: if (_value.length > 0) chosen(_value)

            contentItem: ColumnLayout {
                spacing: 0
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    Layout.bottomMargin: 8
                    width: 36
                    height: 4
                    radius: 2
                    color: AppTheme.divider
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.bottomMargin: 8
                    spacing: 2
                    Label {
                        objectName: "sheetName"
                        Layout.fillWidth: true
                        text: sheet.info.name || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        color: AppTheme.surfaceForeground
                    }
                    Label {
                        objectName: "sheetRole"
                        text: sheet.info.roleLabel || ""
                        font.pixelSize: 13
                        color: AppTheme.secondaryText
                    }
                }
                Repeater {
                    model: sheet.info.entries || []
                    delegate: ItemDelegate {
                        required property var modelData
                        objectName: "sheetAction_" + modelData.value
                        Layout.fillWidth: true
                        height: 52
                        leftPadding: 20
                        text: modelData.label
                        contentItem: Label {
                            text: parent.text
                            font.pixelSize: 16
                            verticalAlignment: Text.AlignVCenter
                            color: parent.modelData.danger ? "#F44336" : AppTheme.surfaceForeground
                        }
                        onClicked: {
                            sheet._value = modelData.value
                            sheet.close()
                        }
                    }
                }
            }
        }
    }

    Component {
        id: nicknameComponent
        Dialog {
            id: dialog
            objectName: "memberNicknameDialog"
            property string userId
            property string initialText
            property bool _yes: false
            title: "修改群昵称"
            anchors.centerIn: Overlay.overlay
            modal: true
            dim: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            width: Math.min(400, page.width - 48)
            padding: 24
            topPadding: 16
            bottomPadding: 4
            Overlay.modal: Rectangle { color: "#8A000000" }
            background: Elevated {
                color: AppTheme.surface
                radius: AppTheme.dialogRadius
                elevation: 24
            }
            header: Label {
                text: dialog.title
                leftPadding: 24
                rightPadding: 24
                topPadding: 24
                font.pixelSize: 20
                font.weight: Font.Medium
                color: AppTheme.surfaceForeground
            }
            contentItem: FormField {
                id: field
                objectName: "memberNicknameField"
                hint: "在本群显示的名字"
                maxLength: 32
                text: dialog.initialText
                onAccepted: {
                    dialog._yes = true
                    dialog.close()
                }
            }
            footer: Item {
                implicitHeight: 52
                RowLayout {
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    TextButton {
                        objectName: "memberNicknameCancel"
                        text: "取消"
                        focusPolicy: Qt.TabFocus
                        onClicked: dialog.close()
                    }
                    TextButton {
                        objectName: "memberNicknameSave"
                        text: "确定"
                        focusPolicy: Qt.TabFocus
                        onClicked: {
                            dialog._yes = true
                            dialog.close()
                        }
                    }
                }
            }
            onOpened: field.input.forceActiveFocus()
            onClosed: {
                if (_yes)
                    vm.setNickname(userId, field.text)
                dialog.destroy()
            }
        }
    }
}
