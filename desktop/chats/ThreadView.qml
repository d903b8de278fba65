import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile
import Tavro.Desktop

// One open conversation in the pane beside the conversation list: the header, the optional search
// field, the message list with its hint and down button, the quote bar and the composer. The list
// makes a new ThreadView for every conversation it opens.
Item {
    id: view
    // The conversation shown; fixed for the life of the view.
    property string chatId
    // The conversation's behaviour (rows, paging, sending, menu), for hosts and tests.
    readonly property alias viewModel: vm
    readonly property alias composer: composerField
    readonly property ListView list: messages.view
    property bool searchOpen: false
    // How long the first page may take before a spinner shows (ms).
    property int loadingIndicatorDelay: 400

    // Hosted pages, opened in the window's phone-sized panel when the application has them.
    readonly property string profileCardPage: "qrc:/qt/qml/Tavro/Mobile/screens/profile/UserProfileCardScreen.qml"
    readonly property string groupInfoPage: "qrc:/qt/qml/Tavro/Mobile/screens/group/GroupInfoScreen.qml"
    readonly property string privateInfoPage: "qrc:/qt/qml/Tavro/Mobile/screens/chat/PrivateChatInfoScreen.qml"

    readonly property bool dark: AppTheme.isDark
    readonly property color headerColor: dark ? "#17212B" : "#FFFFFF"
    readonly property color panelColor: dark ? "#232E3C" : "#FFFFFF"
    readonly property color lineColor: dark ? "#2B3945" : "#E8E8E8"
    readonly property color mutedText: dark ? "#708499" : "#8E8E93"

    ConversationViewModel {
        id: vm
        chatId: view.chatId
        onNotice: function (text) { Dialogs.toast(text) }
        onCallScreenRequested: function (sessionId) { CallScreen.open(sessionId) }
        onScrollToEndRequested: function (jump) { view.scrollToBottom(jump) }
        onFollowEndRequested: Qt.callLater(view.scrollToBottom, false)
        onRevealRequested: function (row, count) { view.reveal(row) }
        onComposerResetRequested: composerField.text = ""
        onSendSucceeded: view.closeEmoji(false)
        onRedPacketSheetRequested: view.showSendRedPacketSheet()
    }

    Component.onCompleted: {
        if (vm.initialDraft.length > 0) {
            composerField.text = vm.initialDraft
            composerField.cursorPosition = composerField.length
            composerField.savedStart = composerField.length
            composerField.savedEnd = composerField.length
        }
        // Only now: the restored draft is not the user typing.
        composerField.listening = true
        Qt.callLater(function () {
            vm.start()
            view.scrollToBottom(true)
        })
    }
    Component.onDestruction: closeEmoji(false)

    // Whether `item` lies in a shown popup other than `popup`: popups' items stand in the window's
    // overlay.
    function _inAnotherPopup(item, popup) {
        const own = popup.contentItem ? popup.contentItem.parent : null
        for (let it = item; it; it = it.parent) {
            if (it === own)
                return false
            if (it.parent === Overlay.overlay)
                return true
        }
        return false
    }

    function closeSearch() {
        searchOpen = false
        searchField.text = ""
        vm.searchQuery = ""
    }
    // Escape anywhere in the view (the search field, the composer, the list) closes the search.
    Keys.onEscapePressed: function (event) {
        if (!searchOpen) {
            event.accepted = false
            return
        }
        closeSearch()
        composerField.forceActiveFocus()
    }

    // The bubbles' short messages with an optional action (a file that would not open offers to copy
    // its link); bubbles find the nearest showSnack above them.
    function showSnack(text, duration, actionText, action) {
        snacks.showSnack(text, duration, actionText, action)
    }

    // ---- hosting ----
    function openHosted(url, properties) {
        if (vm.pageExists(url))
            Dialogs.openMobilePage(url, properties, null)
    }
    // The viewer covers the window from the root navigator, with the message's content unchanged so
    // a missing or not yet uploaded picture still opens and says so.
    function openPicture(source) { return ImageViewer.openImageViewer(view, source) }
    function openProfileCard(userId) { openHosted(profileCardPage, { userId: userId, chatOpener: Dialogs.chatOpener }) }
    function openChatInfo() {
        if (vm.isGroup)
            openHosted(groupInfoPage, { chatId: view.chatId, chatOpener: Dialogs.chatOpener })
        else
            openHosted(privateInfoPage, { chatId: view.chatId, chatOpener: Dialogs.chatOpener })
    }

    // ---- red packets ----
    // The thread does not wait for the sheet: a sent packet comes into the list like any message.
    function showSendRedPacketSheet() { return messages.showSendRedPacketSheet(null) }
    function showRedPacketDialog(messageId) { return messages.showRedPacketDialog(messageId) }

    // ---- scrolling ----
    function scrollToBottom(jump) {
        if (jump)
            messages.jumpToEnd(function () { vm.markAtEnd() })
        else
            messages.animateToEnd(180)
    }
    // Brings a row near enough to be built, then eases it to a quarter of the visible height.
    function reveal(row) {
        messages.reveal(row, { alignment: 0.25, duration: 250, count: 0 })
    }

    // ---- the emoji popover ----
    function toggleEmoji() {
        if (emojiPopup.opened) {
            closeEmoji(true)
            return
        }
        if (composerField.selectionStart >= 0 && composerField.selectionEnd >= 0) {
            composerField.savedStart = composerField.selectionStart
            composerField.savedEnd = composerField.selectionEnd
        }
        emojiPopup.open()
    }
    function closeEmoji(refocus) {
        if (!emojiPopup.opened)
            return
        emojiPopup.refocus = refocus
        emojiPopup.close()
    }
    function insertEmoji(emoji) {
        const result = vm.insertEmoji(composerField.text, composerField.savedStart,
                                      composerField.savedEnd, emoji)
        composerField.text = result.text
        composerField.cursorPosition = result.caret
        composerField.savedStart = result.caret
        composerField.savedEnd = result.caret
    }

    // ---- the message menu ----
    function openMenu(messageId) { messages.openMenu(messageId, vm.menuEntries(messageId)) }
    // Forwarding is the thread's own dialog.
    function handleMenuEntry(value, messageId) {
        if (value !== "forward")
            return false
        forwardDialog.messageId = messageId
        forwardDialog.targets = vm.forwardTargets()
        forwardDialog.open()
        return true
    }

    Text {
        objectName: "threadGone"
        visible: !vm.chatExists
        anchors.centerIn: parent
        text: "会话已不存在"
        color: view.mutedText
        font.pixelSize: 15
    }

    ColumnLayout {
        anchors.fill: parent
        visible: vm.chatExists
        spacing: 0

        // ---- header ----
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            color: view.headerColor

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 0

                UserAvatar {
                    size: 40
                    initials: vm.initials
                    color: vm.avatarColor
                    icon: vm.isGroup ? "group" : ""
                    showPresence: !vm.isGroup
                    online: vm.online
                }
                Item { Layout.preferredWidth: 12 }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "threadTitle"
                        Layout.fillWidth: true
                        text: vm.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: AppTheme.surfaceForeground
                    }
                    Text {
                        objectName: "threadPresence"
                        visible: vm.hasPresence
                        Layout.fillWidth: true
                        text: vm.presenceText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: vm.online ? "#4CAF50" : view.mutedText
                    }
                }
                IconButton {
                    objectName: "voiceCallButton"
                    visible: vm.voiceCallsOn
                    iconName: "call"
                    iconColor: view.mutedText
                    tooltip: "语音通话"
                    onClicked: vm.startCall(false)
                }
                IconButton {
                    objectName: "videoCallButton"
                    visible: vm.videoCallsOn
                    iconName: "videocam"
                    iconColor: view.mutedText
                    tooltip: "视频通话"
                    onClicked: vm.startCall(true)
                }
                IconButton {
                    objectName: "searchButton"
                    iconName: "search"
                    iconColor: view.searchOpen ? AppTheme.primary : view.mutedText
                    tooltip: "搜索"
                    onClicked: {
                        if (view.searchOpen)
                            view.closeSearch()
                        else
                            view.searchOpen = true
                    }
                }
                IconButton {
                    objectName: "infoButton"
                    iconName: "info"
                    iconColor: view.mutedText
                    tooltip: "会话信息"
                    onClicked: view.openChatInfo()
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: view.lineColor }

        // ---- in-conversation search ----
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 52 : 0
            visible: view.searchOpen
            color: view.headerColor
            LineInput {
                id: searchField
                objectName: "threadSearchField"
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 4
                anchors.bottomMargin: 4
                placeholderText: "在当前会话中查找"
                font.pixelSize: 14
                onTextChanged: vm.searchQuery = text.trim()
            }
        }

        // ---- messages ----
        Rectangle {
            id: messageArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: view.dark ? "#111111" : "#EDEDED"
            clip: true

            Text {
                objectName: "threadEmpty"
                visible: vm.emptyShown
                anchors.centerIn: parent
                text: vm.searching ? "没有找到" : "暂无消息"
                color: view.mutedText
                font.pixelSize: 14
            }

            // A slow first page gets a spinner; a quick one shows nothing rather than a flash of it.
            BusyIndicator {
                objectName: "threadLoading"
                anchors.centerIn: parent
                width: 40
                height: 40
                visible: vm.loadingFirstPage && loadingDelay.passed
                running: visible
                Timer {
                    id: loadingDelay
                    property bool passed: false
                    interval: view.loadingIndicatorDelay
                    running: vm.loadingFirstPage
                    onTriggered: passed = true
                }
            }

            MessageList {
                id: messages
                objectName: "threadMessages"
                anchors.fill: parent
                vm: view.viewModel
                // Bubbles are laid out as if the window were 640 wide, whatever the pane's width.
                bubbleScreenWidth: 640
                pictureTappable: true
                menuParent: Overlay.overlay
                menuMaxWidth: 420
                handleMenuEntry: function (value, messageId) { return view.handleMenuEntry(value, messageId) }
                ask: function (question, answer) { Dialogs.confirm(question, answer) }
                onAvatarTapped: function (senderId) { view.openProfileCard(senderId) }
                onPictureTapped: function (source) { view.openPicture(source) }
                onMenuRequested: function (messageId) { view.openMenu(messageId) }
                onDownTapped: view.scrollToBottom(true)
                // What is quoted is answered next: the composer takes the keys once the sheet has gone.
                onMenuClosed: function (value) {
                    if (value === "quote" && vm.canSend)
                        composerField.forceActiveFocus()
                }
            }

            ChatSnackHost {
                id: snacks
                objectName: "threadSnacks"
                anchors.fill: parent
                bottomMargin: 16
            }

        }

        // ---- quote bar ----
        Rectangle {
            objectName: "quoteBar"
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 40 : 0
            visible: vm.quotedMessageId.length > 0
            color: view.panelColor
            Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: view.lineColor }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 4
                spacing: 8
                AppIcon { name: "quote"; width: 18; height: 18; color: AppTheme.primary }
                Text {
                    objectName: "quoteText"
                    Layout.fillWidth: true
                    text: vm.quoteText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    color: view.mutedText
                }
                IconButton {
                    objectName: "quoteClose"
                    implicitWidth: 36
                    implicitHeight: 36
                    iconName: "close"
                    iconColor: view.mutedText
                    onClicked: vm.clearQuote()
                }
            }
        }

        // ---- composer ----
        Rectangle {
            id: composerArea
            Layout.fillWidth: true
            Layout.preferredHeight: vm.canSend ? composerRow.implicitHeight + 16 : 56
            color: view.panelColor
            Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: view.lineColor; visible: !composerArea.quoteBarVisible }
            readonly property bool quoteBarVisible: vm.quotedMessageId.length > 0

            Text {
                objectName: "cannotSend"
                visible: !vm.canSend
                anchors.centerIn: parent
                text: "当前无法发送消息"
                color: view.mutedText
                font.pixelSize: 14
            }

            RowLayout {
                id: composerRow
                visible: vm.canSend
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.bottomMargin: 8
                spacing: 2

                IconButton {
                    id: emojiButton
                    objectName: "emojiButton"
                    Layout.alignment: Qt.AlignBottom
                    iconName: emojiPopup.opened ? "keyboard" : "mood"
                    iconColor: view.mutedText
                    tooltip: "表情"
                    // The popover opens above the button, where its tooltip would stand.
                    tooltipAllowed: !emojiPopup.visible
                    onClicked: view.toggleEmoji()

                    Popup {
                        id: emojiPopup
                        objectName: "emojiPopup"
                        property bool refocus: true
                        parent: emojiButton
                        x: 0
                        y: -height - 8
                        padding: 0
                        modal: false
                        focus: true
                        closePolicy: Popup.CloseOnPressOutsideParent
                        background: Item { }
                        // Made when the popover starts to show, so it opens at the panel's size
                        // (not after its enter transition) and with fresh state each time.
                        contentItem: Loader {
                            active: emojiPopup.visible
                            sourceComponent: DesktopEmojiPanel {
                                objectName: "emojiPanel"
                                onPick: function (emoji) { view.insertEmoji(emoji) }
                                onClose: function (refocus) { view.closeEmoji(refocus) }
                            }
                        }
                        onOpened: refocus = true
                        // After the fade: a popup that opened meanwhile (a message's menu, right
                        // clicked at once) keeps the keyboard, or its Escape would reach the composer.
                        onClosed: {
                            if (refocus && !view._inAnotherPopup(view.Window.activeFocusItem, emojiPopup))
                                composerField.forceActiveFocus()
                        }
                    }
                }

                IconButton {
                    id: attachButton
                    objectName: "attachButton"
                    Layout.alignment: Qt.AlignBottom
                    iconName: "add_circle"
                    iconColor: view.mutedText
                    tooltip: "附件"
                    onClicked: attachMenu.popup(attachButton, 0, -attachMenu.implicitHeight)

                    Menu {
                        id: attachMenu
                        objectName: "attachMenu"
                        Repeater {
                            model: [
                                { value: "packet", text: "红包", icon: "card_giftcard" },
                                { value: "image", text: "图片", icon: "image" },
                                { value: "camera", text: "拍照", icon: "photo_camera" },
                                { value: "file", text: "文件", icon: "insert_drive_file" },
                                { value: "location", text: "位置", icon: "location_on" }
                            ]
                            delegate: MenuItem {
                                required property var modelData
                                objectName: "attach_" + modelData.value
                                height: 48
                                text: modelData.text
                                leftPadding: 48
                                AppIcon {
                                    x: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 20
                                    height: 20
                                    name: modelData.icon
                                    color: view.mutedText
                                }
                                onTriggered: vm.attach(modelData.value)
                            }
                        }
                    }
                }

                ScrollView {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    Layout.preferredHeight: Math.min(composerField.implicitHeight,
                                                     composerField.lineHeight * 6 + composerField.topPadding + composerField.bottomPadding)
                    TextArea {
                        id: composerField
                        objectName: "composerField"
                        // Where the next emoji goes.
                        property int savedStart: 0
                        property int savedEnd: 0
                        // Edits reach the view-model (typing reports) once the draft is in place.
                        property bool listening: false
                        readonly property real lineHeight: font.pixelSize * 1.4
                        placeholderText: "输入消息，Enter 发送"
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 14
                        topPadding: 10
                        bottomPadding: 10
                        background: Rectangle {
                            radius: 8
                            color: view.dark ? "#17212B" : "#F2F3F5"
                        }
                        leftPadding: 12
                        rightPadding: 12
                        focus: true

                        function remember() {
                            if (activeFocus && selectionStart >= 0 && selectionEnd >= 0) {
                                savedStart = selectionStart
                                savedEnd = selectionEnd
                            }
                        }
                        onTextChanged: { remember(); if (listening) vm.draftEdited(text) }
                        onCursorPositionChanged: { remember(); if (listening) vm.draftEdited(text) }
                        onSelectionStartChanged: remember()
                        onSelectionEndChanged: remember()

                        Keys.onPressed: function (event) {
                            if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                                return
                            // Shift+Enter breaks the line; Enter over a selection replaces it.
                            if ((event.modifiers & Qt.ShiftModifier) || selectedText.length > 0)
                                return
                            event.accepted = true
                            // While an input method is still composing, Enter belongs to it: the
                            // half-composed text is neither sent nor broken by a new line.
                            if (preeditText.length > 0)
                                return
                            vm.send(text)
                        }
                    }
                }

                IconButton {
                    objectName: "sendButton"
                    Layout.alignment: Qt.AlignBottom
                    iconName: "send"
                    iconColor: AppTheme.primary
                    tooltip: "发送"
                    onClicked: vm.send(composerField.text)
                }
            }
        }
    }


    // ---- forwarding ----
    Dialog {
        id: forwardDialog
        objectName: "forwardDialog"
        property string messageId
        property var targets: []
        anchors.centerIn: Overlay.overlay
        width: 392
        modal: true
        title: "转发到"
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        bottomPadding: 0
        contentItem: Item {
            implicitWidth: 360
            implicitHeight: 360
            Text {
                objectName: "noForwardTargets"
                visible: forwardDialog.targets.length === 0
                anchors.centerIn: parent
                text: "没有其他会话"
                color: view.mutedText
                font.pixelSize: 14
            }
            ListView {
                // No current item: its hidden highlight would slide after each change, a frame at a time.
                currentIndex: -1
                anchors.fill: parent
                clip: true
                model: forwardDialog.targets
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "forwardTarget_" + modelData.chatId
                    width: ListView.view.width
                    text: modelData.title
                    onClicked: {
                        const messageId = forwardDialog.messageId
                        forwardDialog.close()
                        vm.forward(messageId, modelData.chatId)
                    }
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "forwardCancel"
                text: "取消"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
