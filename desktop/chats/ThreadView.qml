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
    readonly property alias list: messageList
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
    // The thread has no navigator of its own: the viewer opens in the window's panel, with the
    // message's content unchanged so a missing or not yet uploaded picture still opens and says so.
    function openPicture(source) { Dialogs.openMobilePage(ImageViewer.screen, { source: source }, null) }
    function openProfileCard(userId) { openHosted(profileCardPage, { userId: userId, chatOpener: Dialogs.chatOpener }) }
    function openChatInfo() {
        if (vm.isGroup)
            openHosted(groupInfoPage, { chatId: view.chatId, chatOpener: Dialogs.chatOpener })
        else
            openHosted(privateInfoPage, { chatId: view.chatId, chatOpener: Dialogs.chatOpener })
    }

    // ---- red packets ----
    // The thread does not wait for the sheet: a sent packet comes into the list like any message.
    function showSendRedPacketSheet() {
        const sheet = sendSheetComponent.createObject(Overlay.overlay, { chatId: view.chatId })
        sheet.finished.connect(function () { sheet.destroy() })
        sheet.open()
        return sheet
    }
    function showRedPacketDialog(messageId) {
        const dialog = packetDialogComponent.createObject(Overlay.overlay, { chatId: view.chatId, messageId: messageId })
        dialog.finished.connect(function () { dialog.destroy() })
        dialog.open()
        return dialog
    }
    Component {
        id: sendSheetComponent
        SendRedPacketSheet { }
    }
    Component {
        id: packetDialogComponent
        RedPacketDialog { }
    }

    // ---- scrolling ----
    function distanceToEnd() {
        return Math.max(0, messageList.originY + messageList.contentHeight - messageList.height - messageList.contentY)
    }
    function distanceToTop() {
        return Math.max(0, messageList.contentY - messageList.originY)
    }
    function endY() {
        return Math.max(messageList.originY, messageList.originY + messageList.contentHeight - messageList.height)
    }

    function scrollToBottom(jump) {
        if (messageList.count === 0)
            return
        vm.adjustingScroll = true
        if (jump) {
            scrollAnimation.stop()
            messageList.positionViewAtEnd()
            vm.adjustingScroll = false
            vm.markAtEnd()
        } else {
            scrollAnimation.stop()
            scrollAnimation.toEnd = true
            scrollAnimation.from = messageList.contentY
            scrollAnimation.to = endY()
            scrollAnimation.duration = 180
            scrollAnimation.start()
        }
    }

    // Brings a row near enough to be built, then eases it to a quarter of the visible height.
    function reveal(row) {
        if (row < 0 || row >= messageList.count)
            return
        vm.adjustingScroll = true
        scrollAnimation.stop()
        messageList.positionViewAtIndex(row, ListView.Beginning)
        Qt.callLater(function () {
            const item = messageList.itemAtIndex(row)
            if (!item) {
                vm.finishAdjusting(view.distanceToEnd())
                return
            }
            const target = item.y - 0.25 * (messageList.height - item.height)
            scrollAnimation.toEnd = false
            scrollAnimation.from = messageList.contentY
            scrollAnimation.to = Math.max(messageList.originY, Math.min(view.endY(), target))
            scrollAnimation.duration = 250
            scrollAnimation.start()
        })
    }

    NumberAnimation {
        id: scrollAnimation
        property bool toEnd: false
        target: messageList
        property: "contentY"
        easing.type: Easing.OutCubic
        onFinished: {
            if (toEnd)
                messageList.positionViewAtEnd()
            vm.finishAdjusting(view.distanceToEnd())
        }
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
    function openMenu(messageId) {
        const entries = vm.menuEntries(messageId)
        if (entries.length === 0)
            return
        menuSheet.messageId = messageId
        menuSheet.entries = entries
        menuSheet.open()
    }
    function chooseMenuEntry(value, messageId) {
        // What is quoted is answered next: the composer takes the keys once the sheet has gone.
        menuSheet.focusComposer = value === "quote"
        menuSheet.close()
        if (value === "forward") {
            forwardDialog.messageId = messageId
            forwardDialog.targets = vm.forwardTargets()
            forwardDialog.open()
            return
        }
        const question = vm.confirmationFor(value, messageId)
        if (question.title === undefined) {
            vm.runMenuEntry(value, messageId)
            return
        }
        Dialogs.confirm(question, function (yes) {
            if (yes)
                vm.runMenuEntry(value, messageId)
        })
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
            TextField {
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

            ListView {
                id: messageList
                objectName: "messageList"
                anchors.fill: parent
                visible: !vm.listEmpty
                // A press on a message in a panel above must not also open this list's menu or viewer.
                enabled: !Dialogs.panelOpen
                model: vm.messages
                topMargin: 8
                bottomMargin: 8
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: false
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                // The top row on screen and how far its top stood from the view's top when rows are
                // about to be added above, so older pages appear above without moving what is read.
                property string anchorId: ""
                property real anchorOffset: 0

                onContentYChanged: {
                    if (!moving && vm.atEnd && contentY + height >= lastBottom - 2)
                        lastBottom = originY + contentHeight
                    report()
                }
                // Where the content ended at the last look, to tell whether the view sat at the end.
                property real lastBottom: 0
                // The first rows of a conversation (cached or fetched) are shown from its end at once:
                // the count changes before that frame is drawn, the content height may change first.
                property int lastCount: 0
                onCountChanged: {
                    if (lastCount === 0 && count > 0 && vm.atEnd && !vm.adjustingScroll) {
                        positionViewAtEnd()
                        lastBottom = originY + contentHeight
                    }
                    lastCount = count
                }
                onContentHeightChanged: {
                    // Rows that grow once laid out (pictures, wrapped text) must not push the end of
                    // the list out of view while the user is reading it there.
                    const wasAtEnd = contentY + height >= lastBottom - 2
                    lastBottom = originY + contentHeight
                    if (wasAtEnd && vm.atEnd && !vm.adjustingScroll && !moving && !scrollAnimation.running && count > 0)
                        positionViewAtEnd()
                    else
                        report()
                }
                function report() {
                    if (count === 0)
                        return
                    seenTimer.restart()
                    if (vm.adjustingScroll)
                        return
                    vm.scrolled(view.distanceToEnd(), view.distanceToTop())
                }
                // Rows count as seen once the list has rested on them for a moment, not while it
                // passes over them (the first fill, a jump, an animation).
                Timer {
                    id: seenTimer
                    interval: 200
                    onTriggered: {
                        if (messageList.count > 0 && !vm.adjustingScroll && !messageList.moving)
                            vm.topRowShown(messageList.topRow())
                        else if (messageList.count > 0)
                            restart()
                    }
                }
                // The row at the top edge of what is shown, -1 for none.
                function topRow() {
                    const row = indexAt(20, contentY + 1)
                    return row >= 0 ? row : indexAt(20, contentY + topMargin + 1)
                }
                // The quote bar, the search bar or the window's size took or gave height: a list that
                // sat at its end stays there, so the newest message does not slip out of sight.
                onHeightChanged: {
                    if (count > 0 && vm.atEnd && !vm.adjustingScroll && !moving && !scrollAnimation.running) {
                        positionViewAtEnd()
                        lastBottom = originY + contentHeight
                    }
                    report()
                }

                property bool anchorWasAdjusting: false
                function restoreAnchor() {
                    const id = anchorId
                    anchorId = ""
                    const row = vm.messages.indexOfId(id)
                    if (row >= 0) {
                        forceLayout()
                        positionViewAtIndex(row, ListView.Beginning)
                        let item = itemAtIndex(row)
                        if (item) {
                            // The row may just have lost its time line; lay it out before measuring.
                            item.settle()
                            forceLayout()
                            positionViewAtIndex(row, ListView.Beginning)
                            item = itemAtIndex(row)
                        }
                        if (item)
                            contentY = item.y + item.height - anchorOffset
                    }
                    vm.adjustingScroll = anchorWasAdjusting
                }

                Connections {
                    target: vm.messages
                    function onRowsAboutToBeInserted(parent, first, last) {
                        if (first !== 0 || messageList.count === 0 || messageList.anchorId !== "")
                            return
                        const row = messageList.indexAt(20, messageList.contentY + 1)
                        const item = row >= 0 ? messageList.itemAtIndex(row) : null
                        if (!item)
                            return
                        messageList.anchorId = vm.messages.idAt(row)
                        // The row's bottom: its own time line may go once older rows stand above it.
                        messageList.anchorOffset = item.y + item.height - messageList.contentY
                        // Until the rows above are laid out the position is in flux: not the user's.
                        messageList.anchorWasAdjusting = vm.adjustingScroll
                        vm.adjustingScroll = true
                    }
                    function onRowsInserted(parent, first, last) {
                        if (first === 0 && messageList.anchorId !== "")
                            Qt.callLater(messageList.restoreAnchor)
                    }
                }

                delegate: Item {
                    id: row
                    required property int index
                    required property string messageId
                    required property bool isTypingRow
                    required property int type
                    required property string content
                    required property bool outgoing
                    required property var createdAt
                    required property string fileName
                    required property real fileSize
                    required property string replyLabel
                    required property string readLabel
                    required property string redPacketLabel
                    required property bool redPacketFaded
                    required property string senderId
                    required property string senderName
                    required property bool showSender
                    required property int senderArea
                    required property string avatarInitials
                    required property color avatarColor
                    required property string avatar
                    required property bool dateSeparator

                    objectName: isTypingRow ? "typingRow" : "messageRow_" + messageId
                    function settle() { rowColumn.forceLayout() }
                    width: messageList.width
                    height: isTypingRow ? typing.height + 8 : rowColumn.height

                    TypingIndicator {
                        id: typing
                        visible: row.isTypingRow
                        x: 8
                        y: 4
                    }

                    Column {
                        id: rowColumn
                        visible: !row.isTypingRow
                        width: parent.width
                        DateSeparator {
                            visible: row.dateSeparator
                            width: parent.width
                            time: row.createdAt
                        }
                        Row {
                            width: parent.width
                            Item {
                                visible: row.senderArea !== 0
                                width: 48
                                height: 42
                                UserAvatar {
                                    objectName: "senderAvatar"
                                    visible: row.senderArea === 1
                                    x: 8
                                    y: 2
                                    size: 40
                                    radius: 4
                                    initials: row.avatarInitials
                                    color: row.avatarColor
                                    avatar: row.avatar
                                    TapHandler { onTapped: view.openProfileCard(row.senderId) }
                                }
                            }
                            MessageBubble {
                                objectName: "bubble_" + row.messageId
                                width: parent.width - (row.senderArea !== 0 ? 48 : 0)
                                screenWidth: 640
                                messageId: row.messageId
                                type: row.type
                                content: row.content
                                outgoing: row.outgoing
                                createdAt: row.createdAt
                                fileName: row.fileName
                                fileSize: row.fileSize
                                replyLabel: row.replyLabel
                                readLabel: row.readLabel
                                redPacketLabel: row.redPacketLabel
                                redPacketFaded: row.redPacketFaded
                                senderName: row.senderName
                                showSender: row.showSender
                                redPacketTappable: true
                                onRedPacketTapped: view.showRedPacketDialog(row.messageId)
                                pictureTappable: true
                                onPictureTapped: source => view.openPicture(source)
                                onMenuRequested: view.openMenu(row.messageId)
                            }
                        }
                    }
                }
            }

            NewMessageHint {
                objectName: "newMessageHint"
                visible: vm.hintShown
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                anchors.topMargin: 8
                count: vm.hintCount
                up: vm.hintUp
                onTapped: vm.hintTapped()
            }

            ChatSnackHost {
                id: snacks
                objectName: "threadSnacks"
                anchors.fill: parent
                bottomMargin: 16
            }

            RoundButton {
                objectName: "downButton"
                visible: vm.downButtonShown && !vm.listEmpty
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: 16
                anchors.bottomMargin: 12
                width: 40
                height: 40
                Material.background: view.panelColor
                Material.elevation: 2
                contentItem: Item {
                    AppIcon {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        name: "arrow_downward"
                        color: AppTheme.primary
                    }
                }
                onClicked: view.scrollToBottom(true)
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

    // ---- message menu ----
    BottomSheet {
        id: menuSheet
        objectName: "messageMenu"
        property string messageId
        property var entries: []
        property bool focusComposer: false
        parent: Overlay.overlay
        maxSheetWidth: 420
        onClosed: {
            if (focusComposer && vm.canSend)
                composerField.forceActiveFocus()
            focusComposer = false
        }
        contentItem: Column {
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 4
                radius: 2
                color: view.lineColor
            }
            Item { width: 1; height: 8 }
            Repeater {
                model: menuSheet.entries
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "menu_" + modelData.value
                    width: menuSheet.availableWidth
                    height: 48
                    leftPadding: 56
                    contentItem: Text {
                        text: modelData.text
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 15
                        color: modelData.danger ? "#E53935" : AppTheme.surfaceForeground
                    }
                    AppIcon {
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        name: modelData.icon
                        color: modelData.danger ? "#E53935" : view.mutedText
                    }
                    onClicked: view.chooseMenuEntry(modelData.value, menuSheet.messageId)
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
        parent: Overlay.overlay
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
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
