import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile
import Tavro.Desktop

// The contacts section of the main window: the friend list with its search field and add menu beside
// the detail pane of the selected person. The selection is the only page state; the list and the
// query live in ImProvider.
Item {
    id: workspace
    objectName: "contactsWorkspace"

    // The window's DesktopNav (showChat); the shell hands it over.
    property QtObject nav: null
    // The hosted pages of the add menu (Component or URL); an entry whose page is not given does nothing.
    property var addFriendScreen: null
    property var createGroupScreen: null
    property var qrCodeScreen: null

    readonly property alias viewModel: vm
    readonly property alias rows: rows
    readonly property bool _dark: AppTheme.isDark
    readonly property color _lineColor: _dark ? "#2B3945" : "#E8E8E8"
    readonly property color _danger: "#F44336"

    ContactListModel {
        id: rows
        objectName: "contactRows"
        provider: ImProvider
    }
    ContactsWorkspaceModel {
        id: vm
        provider: ImProvider
        onToast: function (text) { Dialogs.toast(text) }
        onShowChat: function (chatId) {
            if (workspace.nav && chatId)
                workspace.nav.showChat(chatId)
        }
    }

    // Action of the add menu: "friend", "group" or "qr".
    function _onAdd(value) {
        switch (value) {
        case "friend":
            if (addFriendScreen)
                Dialogs.openMobilePage(addFriendScreen, { chatOpener: Dialogs.chatOpener }, null)
            break
        case "group":
            _openHostedPage(createGroupScreen, function (result) {
                if (typeof result === "string" && result.length > 0 && workspace.nav)
                    workspace.nav.showChat(result)
            })
            break
        case "qr":
            _openHostedPage(qrCodeScreen, null)
            break
        }
    }
    function _openHostedPage(page, callback) {
        if (!page)
            return null
        return Dialogs.openMobilePage(page, {}, function (result) {
            if (callback)
                callback(result)
        })
    }

    function confirmBlock(userId) {
        return Dialogs.confirm({ title: "拉黑", message: "拉黑后双方不再是好友，也无法互相发消息。",
                                 confirmText: "拉黑", danger: true },
                               function (yes) { if (yes) vm.block(userId) })
    }
    function confirmRemove(userId) {
        return Dialogs.confirm({ title: "删除好友", message: "删除后需要重新添加才能聊天。",
                                 confirmText: "删除", danger: true },
                               function (yes) { if (yes) vm.remove(userId) })
    }
    function editRemark(userId) {
        return PeopleDialogs.editRemark(workspace, userId, function (message) { Dialogs.toast(message) })
    }
    function copyImNumber(imNumber) {
        Clipboard.setText(imNumber)
        Dialogs.toast("IM 号已复制")
    }

    // Right-click menu of one row at `x`, `y` in `item`.
    function _rowMenu(item, userId, x, y) {
        const menu = rowMenuComponent.createObject(workspace, { userId: userId })
        const at = item.mapToItem(workspace, x, y)
        menu.popup(workspace, at.x, at.y)
        return menu
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // ---- the list column ----
        Rectangle {
            Layout.preferredWidth: 340
            Layout.fillHeight: true
            color: AppTheme.surface

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Layout.bottomMargin: 8
                    Layout.leftMargin: 12
                    Layout.rightMargin: 4
                    spacing: 2

                    // Starts empty on every entry, while the list keeps the provider's last query.
                    SearchField {
                        objectName: "contactSearchField"
                        Layout.fillWidth: true
                        Layout.rightMargin: 4
                        hint: "搜索联系人"
                        onChanged: function (text) { vm.setQuery(text) }
                    }
                    IconButton {
                        id: addButton
                        objectName: "contactAddButton"
                        implicitWidth: 40
                        implicitHeight: 40
                        iconName: "person_add"
                        iconColor: AppTheme.secondaryText
                        tooltip: "更多"
                        onClicked: addMenuComponent.createObject(addButton).popup(addButton, 0, addButton.height)

                        Component {
                            id: addMenuComponent
                            Menu {
                                id: addMenu
                                objectName: "contactAddMenu"
                                MenuItem { objectName: "addFriend"; text: "添加好友"; onTriggered: workspace._onAdd("friend") }
                                MenuItem { objectName: "addGroup"; text: "新建群聊"; onTriggered: workspace._onAdd("group") }
                                MenuItem { objectName: "addQr"; text: "我的二维码"; onTriggered: workspace._onAdd("qr") }
                                onClosed: addMenu.destroy()
                            }
                        }
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ListView {
                        id: list
                        objectName: "contactList"
                        // No current item: its hidden highlight would slide after each change, a frame at a time.
                        currentIndex: -1
                        anchors.fill: parent
                        clip: true
                        visible: rows.count > 0
                        model: rows
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar { }

                        delegate: Item {
                            id: row
                            objectName: "contactRow_" + model.userId
                            required property var model
                            required property int index
                            width: ListView.view.width
                            height: 64

                            Rectangle {
                                objectName: "selectedBackground"
                                anchors.fill: parent
                                visible: row.model.userId === vm.selectedId
                                color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.12)
                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: rowMouse.containsMouse && row.model.userId !== vm.selectedId
                                color: AppTheme.hoverOverlay
                            }
                            UserAvatar {
                                id: avatar
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                size: 44
                                initials: row.model.initials
                                color: row.model.avatarColor
                                avatar: row.model.avatar
                                showPresence: true
                                online: row.model.online
                            }
                            Column {
                                anchors.left: avatar.right
                                anchors.leftMargin: 12
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 3
                                Text {
                                    objectName: "contactName"
                                    width: parent.width
                                    text: row.model.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 15
                                    font.weight: Font.Medium
                                    color: AppTheme.surfaceForeground
                                }
                                Text {
                                    objectName: "contactSubtitle"
                                    width: parent.width
                                    text: row.model.subtitle
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 13
                                    color: row.model.online ? "#4CAF50" : AppTheme.secondaryText
                                }
                            }
                            Rectangle {
                                x: 72
                                width: parent.width - x
                                height: 1
                                visible: row.index > 0
                                color: workspace._lineColor
                            }
                            MouseArea {
                                id: rowMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                acceptedButtons: Qt.LeftButton | Qt.RightButton
                                onClicked: function (mouse) {
                                    vm.selectedId = row.model.userId
                                    if (mouse.button === Qt.RightButton)
                                        workspace._rowMenu(row, row.model.userId, mouse.x, mouse.y)
                                }
                            }
                        }
                    }

                    Loader {
                        anchors.fill: parent
                        active: rows.count === 0
                        sourceComponent: EmptyState {
                            objectName: "contactListEmpty"
                            icon: "contacts"
                            title: "暂无联系人"
                            subtitle: "添加好友后会出现在这里"
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: workspace._lineColor
        }

        // ---- the detail pane ----
        Rectangle {
            objectName: "contactPane"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: AppTheme.pageBackground

            EmptyState {
                objectName: "contactPaneEmpty"
                anchors.fill: parent
                visible: vm.detail.userId === undefined
                icon: "person"
                title: "选择一位联系人"
            }

            Loader {
                anchors.fill: parent
                active: vm.detail.userId !== undefined
                sourceComponent: ContactDetail {
                    detail: vm.detail
                    onOpenChat: vm.openChat(vm.detail.userId)
                    onEditRemark: workspace.editRemark(vm.detail.userId)
                    onCopyImNumber: workspace.copyImNumber(vm.detail.imNumber)
                    onBlock: workspace.confirmBlock(vm.detail.userId)
                    onRemove: workspace.confirmRemove(vm.detail.userId)
                }
            }
        }
    }

    Component {
        id: rowMenuComponent
        Menu {
            id: rowMenu
            objectName: "contactRowMenu"
            property string userId
            MenuItem { objectName: "rowBlock"; text: "拉黑"; onTriggered: workspace.confirmBlock(rowMenu.userId) }
            MenuItem { objectName: "rowRemove"; text: "删除好友"; onTriggered: workspace.confirmRemove(rowMenu.userId) }
            onClosed: rowMenu.destroy()
        }
    }
}
