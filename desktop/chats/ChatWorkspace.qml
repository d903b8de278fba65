import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile
import Tavro.Desktop

// The conversations section of the main window: the conversation column (search, message search, the
// add menu, the realtime error line and the list) beside the open conversation. It keeps no data of its
// own: conversations change only through ImProvider, the open conversation only through `nav`.
Item {
    id: workspace
    objectName: "chatWorkspace"

    // The window's DesktopNav (openChatId, showChat, clearChatIf); the shell hands it over.
    property QtObject nav: null
    // The hosted pages of the add menu (Component or URL); an entry whose page is not given does nothing.
    property var createGroupScreen: null
    property var qrCodeScreen: null
    // The view of the open conversation; it receives `chatId`.
    property url threadViewSource: "ThreadView.qml"

    readonly property string openChatId: nav ? nav.openChatId : ""
    readonly property bool _dark: AppTheme.isDark

    function _showChat(chatId) {
        if (nav && chatId)
            nav.showChat(chatId)
    }

    // The section's menus and dialogs, each made from its own file when first opened: the first frame
    // of the list does not wait for the types of menus and dialogs that it does not show.
    property var _components: ({})
    function _make(file, parent, properties) {
        let component = _components[file]
        if (!component) {
            component = Qt.createComponent(Qt.resolvedUrl(file), Component.PreferSynchronous, workspace)
            if (component.status !== Component.Ready) {
                console.warn(component.errorString())
                return null
            }
            _components[file] = component
        }
        return component.createObject(parent, properties || {})
    }

    // The add menu, below the add button.
    function _addMenu(button) {
        const menu = _make("ChatAddMenu.qml", button)
        menu.chosen.connect(_onAdd)
        menu.popup(button, 0, button.height)
        return menu
    }

    // Right-click menu of one row at `x`, `y` in `item`.
    function _chatMenu(item, chatId, pinned, muted, x, y) {
        const menu = _make("ChatRowMenu.qml", workspace, { chatId: chatId, pinned: pinned, muted: muted })
        menu.chosen.connect(_onChatMenu)
        const at = item.mapToItem(workspace, x, y)
        menu.popup(workspace, at.x, at.y)
        return menu
    }

    function _onChatMenu(chatId, value) {
        if (rows.indexOf(chatId) < 0)
            return
        switch (value) {
        case "pin":
            ImProvider.togglePin(chatId)
            break
        case "mute":
            flows.toggleMute(chatId)
            break
        case "clear":
            Dialogs.confirm({ title: "清空记录", message: "清空后本机不再显示这些消息。", confirmText: "清空", danger: true },
                            function (yes) {
                                if (yes)
                                    ImProvider.clearChatHistory(chatId)
                            })
            break
        case "delete":
            Dialogs.confirm({ title: "删除会话", message: "会话将从列表中移除。", confirmText: "删除", danger: true },
                            function (yes) {
                                if (!yes)
                                    return
                                ImProvider.deleteChat(chatId)
                                if (workspace.nav)
                                    workspace.nav.clearChatIf(chatId)
                            })
            break
        }
    }

    // Action of the add menu: "chat", "group" or "qr".
    function _onAdd(value) {
        switch (value) {
        case "chat":
            _pickContact(function (userId) {
                if (userId)
                    flows.startPrivateChat(userId)
            })
            break
        case "group":
            _openHostedPage(createGroupScreen, function (result) {
                if (typeof result === "string" && result.length > 0)
                    workspace._showChat(result)
            })
            break
        case "qr":
            _openHostedPage(qrCodeScreen, null)
            break
        }
    }

    // The one way the add menu opens a full-page screen.
    function _openHostedPage(page, callback) {
        if (!page)
            return null
        return Dialogs.openMobilePage(page, {}, function (result) {
            if (callback)
                callback(result)
        })
    }

    // The contact picker; `callback` receives the chosen user id, or nothing when it was dismissed.
    function _pickContact(callback) {
        const dialog = _make("ContactPickerDialog.qml", workspace, { contacts: flows.contacts() })
        dialog.picked.connect(callback)
        dialog.open()
        return dialog
    }

    // The search dialog and, after a message search, the result dialog.
    function _searchMessages() {
        const dialog = _make("MessageSearchDialog.qml", workspace)
        dialog.showChat.connect(_showChat)
        dialog.showResults.connect(_showResults)
        dialog.open()
        return dialog
    }

    function _showResults(query, hits) {
        const dialog = _make("SearchResultsDialog.qml", workspace, { query: query, hits: hits })
        dialog.showChat.connect(_showChat)
        dialog.open()
        return dialog
    }

    ChatListModel {
        id: rows
        objectName: "chatRows"
        provider: ImProvider
    }

    ChatWorkspaceModel {
        id: flows
        provider: ImProvider
        rows: rows
        onToast: function (text) { Dialogs.toast(text) }
        onShowChat: function (chatId) { workspace._showChat(chatId) }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // ---- the conversation column ----
        Rectangle {
            id: column
            Layout.preferredWidth: 340
            Layout.fillHeight: true
            color: AppTheme.surface

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    id: bar
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Layout.bottomMargin: 8
                    Layout.leftMargin: 12
                    Layout.rightMargin: 4
                    spacing: 2

                    SearchField {
                        id: searchField
                        objectName: "chatSearchField"
                        Layout.fillWidth: true
                        Layout.rightMargin: 4
                        hint: "搜索聊天"
                        onChanged: function (text) { ImProvider.setChatSearchQuery(text) }
                    }
                    IconButton {
                        objectName: "messageSearchButton"
                        implicitWidth: 40
                        implicitHeight: 40
                        iconName: "manage_search"
                        iconColor: AppTheme.secondaryText
                        tooltip: "搜索消息"
                        onClicked: workspace._searchMessages()
                    }
                    IconButton {
                        id: addButton
                        objectName: "addMenuButton"
                        implicitWidth: 40
                        implicitHeight: 40
                        iconName: "add"
                        iconColor: AppTheme.secondaryText
                        tooltip: "更多"
                        // Made on first use, like every other menu and dialog of the section.
                        onClicked: workspace._addMenu(addButton)
                    }
                }

                Text {
                    objectName: "realtimeError"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 6
                    visible: text.length > 0
                    text: ImProvider.realtimeError ? ImProvider.realtimeError : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: AppTheme.error
                    font.pixelSize: 12
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ListView {
                        id: list
                        objectName: "chatList"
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
                            objectName: "chatRow_" + model.chatId
                            required property var model
                            required property int index
                            width: ListView.view.width
                            height: tile.implicitHeight

                            Rectangle {
                                objectName: "selectedBackground"
                                anchors.fill: parent
                                visible: row.model.chatId === workspace.openChatId
                                color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.12)
                            }
                            Rectangle {
                                x: 76
                                width: parent.width - x
                                height: 1
                                visible: row.index > 0
                                color: ChatColors.divider
                            }
                            ChatListTile {
                                id: tile
                                anchors.fill: parent
                                chatId: row.model.chatId
                                title: row.model.title
                                initials: row.model.initials
                                avatarColor: row.model.avatarColor
                                isGroup: row.model.isGroup
                                online: row.model.online
                                presenceText: row.model.presenceText
                                presenceOnline: row.model.presenceOnline
                                pinned: row.model.pinned
                                muted: row.model.muted
                                timeText: row.model.timeText
                                typing: row.model.typing
                                typingText: row.model.typingText
                                draft: row.model.draft
                                previewText: row.model.previewText
                                unreadCount: row.model.unreadCount
                                notificationsOn: ImProvider.notificationsOn
                                onTapped: workspace._showChat(row.model.chatId)
                            }
                            MouseArea {
                                anchors.fill: parent
                                acceptedButtons: Qt.RightButton
                                onPressed: function (mouse) {
                                    workspace._chatMenu(row, row.model.chatId, row.model.pinned, row.model.muted,
                                                        mouse.x, mouse.y)
                                }
                            }
                        }
                    }

                    Loader {
                        anchors.fill: parent
                        active: rows.count === 0
                        sourceComponent: EmptyState {
                            objectName: "chatListEmpty"
                            readonly property bool filtering: ImProvider.chatQuery.trim().length > 0
                            icon: "chat_bubble"
                            title: filtering ? "没有找到" : "暂无聊天"
                            subtitle: filtering ? "" : "点击右上角 + 开始新对话"
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: ChatColors.divider
        }

        // ---- the open conversation ----
        Rectangle {
            id: pane
            objectName: "threadPane"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: AppTheme.pageBackground

            EmptyState {
                objectName: "threadPaneEmpty"
                anchors.fill: parent
                visible: workspace.openChatId.length === 0
                icon: "forum"
                title: "选择一个会话"
                subtitle: "在左侧打开聊天"
            }

            // A fresh view for every conversation, so no state of one leaks into the next.
            Loader {
                id: threadLoader
                objectName: "threadLoader"
                anchors.fill: parent
                property string shownChatId: ""

                function show(chatId) {
                    if (chatId === shownChatId)
                        return
                    shownChatId = chatId
                    source = ""
                    if (chatId.length > 0)
                        setSource(workspace.threadViewSource, { chatId: chatId })
                }
            }
        }
    }

    onOpenChatIdChanged: threadLoader.show(openChatId)
    Component.onCompleted: {
        // The filter lives in ImProvider and outlasts this page; the field shows what it filters by.
        searchField.text = ImProvider.chatQuery
        threadLoader.show(openChatId)
    }
}
