import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// One conversation as a page of its own: the title line (typing label, member count), the in-page
// search, the incoming-message banner, the group notice strip, the message list that sticks to its
// end, and the composer. The rules it shares with the desktop thread view are ConversationViewModel's;
// what only this page has is ChatDetailModel's. Every text it shows goes into a 4-second snack bar.
ScreenPage {
    id: page
    objectName: "chatDetailScreen"
    // The conversation shown; fixed for the life of the page.
    required property string chatId
    // Opens the call screen of a call placed here; without one the window's own opener is used.
    property var callScreenOpener: null

    readonly property alias viewModel: vm
    readonly property alias detail: detail
    readonly property alias selection: selection
    readonly property alias composer: composerField
    readonly property ListView list: messages.view
    property bool searchOpen: false

    readonly property bool dark: AppTheme.isDark
    readonly property color barColor: dark ? "#17212B" : "#EDEDED"
    readonly property color areaColor: dark ? "#111111" : "#EDEDED"
    readonly property color mutedText: dark ? "#708499" : "#888888"
    readonly property color lineColor: dark ? "#2B3945" : "#E8E8E8"
    readonly property color green: "#07C160"

    title: ""
    barVisible: false
    background: Rectangle { color: vm.chatExists ? page.areaColor : AppTheme.pageBackground }

    ConversationViewModel {
        id: vm
        chatId: page.chatId
        pagingThreshold: 72
        pageOnlyAwayFromEnd: true
        searchRule: ConversationViewModel.SearchTextAndFileNames
        deleteEveryoneGroupText: "删除后群内所有成员都看不到这条消息。"
        deleteEveryonePrivateText: "删除后双方都看不到这条消息。"
        deleteEveryoneLabelled: true
        dropQuoteOnDeleteForMe: true
        callRefusalNamesMedia: true
        onNotice: function (text) { page.showSnack(text) }
        // Each rebuild of the rows decides again whether to follow the end (or page back while the
        // messages do not fill the list).
        onRowsRebuilt: page.scrollToBottom(false)
        onScrollToEndRequested: function (jump) {
            if (jump && list.count > 0 && !vm.adjustingScroll && list.contentHeight <= 0)
                list.positionViewAtEnd()
            page.scrollToBottom(true)
        }
        onFollowEndRequested: page.scrollToBottom(false)
        onRevealRequested: function (row, count) { page.revealRow(row, count, true, vm.messages.idAt(row)) }
        onComposerResetRequested: composerField.text = ""
        onSendSucceeded: detail.panel = ChatDetailModel.None
        onAttachmentSent: page.scrollToBottom(true)
        onRedPacketSheetRequested: page.showSendRedPacketSheet()
        onCallScreenRequested: function (sessionId) { page.openCallScreen(sessionId) }
    }

    ChatDetailModel {
        id: detail
        provider: ImProvider
        conversation: vm
        onNotice: function (text) { page.showSnack(text) }
        onRevealRowRequested: function (row, messageId) { page.revealRow(row, 0, false, messageId) }
        onSentFromPanel: page.scrollToBottom(true)
    }

    MessageSelection {
        id: selection
        provider: ImProvider
        conversation: vm
        onNotice: function (text) { page.showSnack(text) }
        onEntered: {
            page.searchOpen = false
            searchField.text = ""
            detail.panel = ChatDetailModel.None
            // The back action now belongs to the mode.
            page.forceActiveFocus()
        }
    }

    Component.onCompleted: {
        if (vm.initialDraft.length > 0) {
            composerField.text = vm.initialDraft
            composerField.cursorPosition = composerField.length
        }
        // Only now: the restored draft is not the user typing.
        composerField.listening = true
        Qt.callLater(function () {
            detail.start()
            page.scrollToBottom(false)
        })
    }

    // ---- leaving ----
    // The back action (Escape, the panel's back) leaves the selection mode first. It leaves the page
    // while the search is open: closing the search is its close button's alone.
    function handleBack() {
        if (selection.active) {
            selection.exit()
            return true
        }
        return false
    }
    Keys.onEscapePressed: function (event) {
        if (handleBack())
            event.accepted = true
        else
            event.accepted = false
    }

    function closeSearch() {
        searchOpen = false
        searchField.text = ""
        vm.searchQuery = ""
    }

    // ---- pages this one opens ----
    function pushPage(name, properties) {
        const url = PageDirectory.find(name)
        if (url.toString().length === 0)
            return null
        return Nav.push(page, url, properties)
    }
    function openProfileCard(userId) {
        if (userId.length > 0)
            pushPage("UserProfileCardScreen", { userId: userId })
    }
    function openChatInfo() {
        pushPage(vm.isGroup ? "GroupInfoScreen" : "PrivateChatInfoScreen", { chatId: page.chatId })
    }
    function openChat(chatId) {
        pushPage("ChatDetailScreen", { chatId: chatId })
    }
    function openCallScreen(sessionId) {
        if (callScreenOpener) {
            callScreenOpener(sessionId)
            return
        }
        const w = page.Window.window
        if (w && typeof w.openCallScreen === "function")
            w.openCallScreen(sessionId)
    }
    // The red packet openers are the list's; a sent packet takes the list to its end.
    function showSendRedPacketSheet() {
        return messages.showSendRedPacketSheet(function () { page.scrollToBottom(true) })
    }
    function showRedPacketDialog(messageId) { return messages.showRedPacketDialog(messageId) }

    // ---- scrolling ----
    // Goes to the end of the list: with `force` from the down button, the hint and after a send;
    // without it on every rebuild, which follows the end only while the list is there.
    function scrollToBottom(force) {
        if (vm.searching)
            return
        if (force)
            vm.markAtEnd()
        if (!vm.atEnd)
            return
        followTimer.restart()
    }
    // After the next frame, once the rows are laid out.
    Timer {
        id: followTimer
        interval: 0
        onTriggered: page.follow()
    }
    function follow() {
        const list = messages.view
        if (vm.searching || !vm.atEnd || list.count === 0 || vm.adjustingScroll)
            return
        list.forceLayout()
        if (messages.extent() > 1) {
            if (Math.abs(list.contentY - messages.endY()) < 0.5)
                return
            messages.animateToEnd(250)
        } else if (!vm.listEmpty) {
            vm.loadOlder()
        }
    }

    // Brings the row into view with its top at 30 % of the list's height and tints it. The lazy list
    // builds only the rows near what is shown, so the row is first brought near (proportionally for
    // the first-unread jump, by its index for a quote) and measured once it is built.
    function revealRow(row, count, proportional, messageId) {
        messages.reveal(row, {
            alignment: 0.3,
            topAligned: true,
            duration: 280,
            count: proportional ? count : 0,
            mode: ListView.Contain,
            found: function () { detail.highlight(messageId) },
            missing: function () {
                if (!proportional)
                    page.showSnack("找不到原消息")
            }
        })
    }

    // ---- the message menu ----
    function openMenu(messageId) { messages.openMenu(messageId, detail.menuEntries(messageId)) }
    // "多选" and forwarding are this page's own.
    function handleMenuEntry(value, messageId) {
        if (value === "select") {
            selection.enter(messageId)
            return true
        }
        if (value === "forward") {
            openForwardSheet(function (chatId) { vm.forward(messageId, chatId) })
            return true
        }
        return false
    }

    // ---- batch actions ----
    function batchForward() {
        const refusal = selection.forwardRefusal()
        if (refusal.length > 0) {
            showSnack(refusal)
            return
        }
        openForwardSheet(function (chatId) { selection.forwardTo(chatId) })
    }
    function batchDelete(everyone) {
        const question = everyone ? selection.deleteEveryoneQuestion() : selection.deleteLocalQuestion()
        if (question.refusal !== undefined) {
            showSnack(question.refusal)
            return
        }
        PeopleDialogs.ask(page, question, function (yes) {
            if (!yes)
                return
            if (everyone)
                selection.deleteEveryone()
            else
                selection.deleteLocal()
        })
    }

    function openForwardSheet(onChosen) {
        forwardSheet.targets = detail.forwardTargets()
        forwardSheet.onChosen = onChosen
        forwardSheet.open()
    }

    Text {
        objectName: "chatMissing"
        visible: !vm.chatExists
        anchors.centerIn: parent
        text: "会话不存在"
        textFormat: Text.PlainText
        color: AppTheme.secondaryText
        font.pixelSize: 16
    }

    ColumnLayout {
        anchors.fill: parent
        visible: vm.chatExists
        spacing: 0

        // ---- title bar ----
        Rectangle {
            objectName: "chatDetailBar"
            Layout.fillWidth: true
            Layout.preferredHeight: AppTheme.appBarHeight
            color: page.barColor

            IconButton {
                id: backButton
                objectName: "chatBack"
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                visible: !selection.active && page.navigator !== null && page.navigator !== undefined
                         && !page.navigator.isFirstPage(page)
                iconName: "arrow_back"
                iconColor: AppTheme.surfaceForeground
                tooltip: "返回"
                onClicked: page.close(undefined)
            }

            IconButton {
                objectName: "selectClose"
                visible: selection.active
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                iconColor: AppTheme.surfaceForeground
                tooltip: "关闭"
                onClicked: selection.exit()
            }
            Text {
                objectName: "selectTitle"
                visible: selection.active
                anchors.centerIn: parent
                text: selection.title
                font.pixelSize: 17
                font.weight: Font.Medium
                color: AppTheme.surfaceForeground
            }
            TextButton {
                objectName: "selectCancel"
                visible: selection.active
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "取消"
                onClicked: selection.exit()
            }

            Text {
                objectName: "chatTitle"
                visible: !page.searchOpen && !selection.active
                anchors.centerIn: parent
                width: parent.width - 2 * 104
                horizontalAlignment: Text.AlignHCenter
                text: detail.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 17
                font.weight: Font.Medium
                color: detail.titleTyping ? "#888888" : AppTheme.surfaceForeground
            }

            LineInput {
                id: searchField
                objectName: "chatSearchField"
                visible: page.searchOpen
                anchors.left: backButton.visible ? backButton.right : parent.left
                anchors.leftMargin: backButton.visible ? 4 : 16
                anchors.right: parent.right
                anchors.rightMargin: 52
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: "查找消息"
                font.pixelSize: 16
                background: null
                topPadding: 6
                bottomPadding: 6
                onTextChanged: vm.searchQuery = text
                onVisibleChanged: if (visible) forceActiveFocus()
            }

            Row {
                visible: !selection.active
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                IconButton {
                    id: searchClose
                    objectName: "chatSearchClose"
                    visible: page.searchOpen
                    iconName: "close"
                    iconColor: AppTheme.surfaceForeground
                    tooltip: "关闭"
                    onClicked: page.closeSearch()
                }
                IconButton {
                    objectName: "chatSearchButton"
                    visible: !page.searchOpen
                    iconName: "search"
                    iconColor: AppTheme.surfaceForeground
                    tooltip: "查找"
                    onClicked: page.searchOpen = true
                    enabled: !selection.active
                }
                IconButton {
                    objectName: "chatInfoButton"
                    visible: !page.searchOpen
                    iconName: "more_horiz"
                    iconColor: AppTheme.surfaceForeground
                    tooltip: "聊天信息"
                    onClicked: page.openChatInfo()
                }
            }
        }

        // ---- notices of other conversations ----
        IncomingChatBanner {
            objectName: "chatDetailBanner"
            Layout.fillWidth: true
            Layout.leftMargin: visible ? 8 : 0
            Layout.rightMargin: visible ? 8 : 0
            Layout.topMargin: visible ? 6 : 0
            Layout.preferredHeight: implicitHeight
            notices: ImProvider.incomingNotices
            onDismiss: function (messageId) { ImProvider.dismissIncomingNotice(messageId) }
            onOpen: function (conversationId) { page.openChat(conversationId) }
        }

        // ---- the group notice ----
        Rectangle {
            objectName: "groupNoticeBar"
            visible: detail.groupNotice.length > 0
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 36 : 0
            color: page.dark ? "#2A2418" : "#FFF7E8"
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 8
                AppIcon { name: "campaign"; Layout.preferredWidth: 18; Layout.preferredHeight: 18; color: "#FA9D3B" }
                Text {
                    objectName: "groupNoticeText"
                    Layout.fillWidth: true
                    text: detail.groupNotice
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    color: page.dark ? "#E6D3B3" : "#6B4A1E"
                }
                AppIcon { name: "chevron_right"; Layout.preferredWidth: 18; Layout.preferredHeight: 18; color: "#FA9D3B" }
            }
            TapHandler { onTapped: noticeDialog.open() }
        }

        // ---- messages ----
        Item {
            id: messageArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Text {
                objectName: "chatNoMatch"
                visible: vm.searching && vm.listEmpty
                anchors.centerIn: parent
                text: "没有找到"
                color: page.mutedText
                font.pixelSize: 14
            }

            MessageList {
                id: messages
                objectName: "chatMessages"
                anchors.fill: parent
                vm: page.viewModel
                // The width limit is a share of the width the list really has, also in the panel.
                bubbleScreenWidth: messages.view.width
                selecting: selection.active
                selectedIds: selection.selectedIds
                highlightedId: detail.highlightedId
                senderTappable: true
                replyTappable: true
                quietWhileLoading: true
                pageUntilFilled: true
                // Along the page's own bottom edge and as wide as the page, also inside the panel.
                menuParent: page
                handleMenuEntry: function (value, messageId) { return page.handleMenuEntry(value, messageId) }
                ask: function (question, answer) { PeopleDialogs.ask(page, question, answer) }
                onAvatarTapped: function (senderId) { page.openProfileCard(senderId) }
                onSenderTapped: function (senderId) { page.openProfileCard(senderId) }
                onReplyTapped: function (messageId) { detail.jumpToReply(messageId) }
                onMenuRequested: function (messageId) { page.openMenu(messageId) }
                onRowToggled: function (messageId) { selection.toggle(messageId) }
                onDownTapped: page.scrollToBottom(true)
            }
        }


        // ---- the batch bar ----
        Rectangle {
            objectName: "batchBar"
            visible: selection.active
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 56 : 0
            color: page.dark ? "#232E3C" : "#FFFFFF"
            Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: page.lineColor }
            RowLayout {
                anchors.fill: parent
                spacing: 0
                Repeater {
                    model: [
                        { value: "forward", text: "转发", icon: "forward", danger: false },
                        { value: "delete", text: "删除", icon: "delete", danger: true },
                        { value: "everyone", text: selection.everyoneButtonText, icon: "delete_sweep", danger: true }
                    ]
                    delegate: ItemDelegate {
                        required property var modelData
                        objectName: "batch_" + modelData.value
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        enabled: modelData.value === "everyone" ? selection.canDeleteEveryone : selection.canForward
                        readonly property color tint: !enabled ? (page.dark ? "#5E6A78" : "#BDBDBD") : modelData.danger ? "#E53935" : AppTheme.surfaceForeground
                        contentItem: Column {
                            spacing: 2
                            AppIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 22
                                height: 22
                                name: modelData.icon
                                color: parent.parent.tint
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.text
                                font.pixelSize: 12
                                color: parent.parent.tint
                            }
                        }
                        onClicked: {
                            if (modelData.value === "forward")
                                page.batchForward()
                            else
                                page.batchDelete(modelData.value === "everyone")
                        }
                    }
                }
            }
        }

        // ---- composer ----
        Rectangle {
            id: inputBar
            objectName: "inputBar"
            visible: !selection.active
            Layout.fillWidth: true
            Layout.preferredHeight: inputColumn.implicitHeight + 16
            color: page.dark ? "#1A1A1A" : "#F7F7F7"

            ColumnLayout {
                id: inputColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 8
                spacing: 6

                // The quote strip.
                Item {
                    objectName: "quoteStrip"
                    visible: vm.quotedMessageId.length > 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(28, quoteLabel.implicitHeight + 8)
                    Rectangle { x: 12; y: 4; width: 3; height: parent.height - 8; radius: 1.5; color: "#C8C8C8" }
                    Text {
                        id: quoteLabel
                        objectName: "quoteText"
                        x: 22
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 22 - 40
                        text: vm.quoteText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: "#888888"
                    }
                    IconButton {
                        objectName: "quoteClose"
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 32
                        implicitHeight: 32
                        iconName: "close"
                        iconColor: "#888888"
                        onClicked: vm.clearQuote()
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Item { Layout.preferredWidth: 2 }

                    ScrollView {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignBottom
                        Layout.preferredHeight: Math.min(composerField.implicitHeight,
                                                         composerField.lineHeight * 5 + composerField.topPadding + composerField.bottomPadding)
                        TextArea {
                            id: composerField
                            objectName: "composerField"
                            // Edits reach the view-model (typing reports) once the draft is in place.
                            property bool listening: false
                            readonly property real lineHeight: font.pixelSize * 1.4
                            readonly property bool hasText: text.trim().length > 0
                            enabled: vm.canSend
                            placeholderText: vm.canSend ? "" : detail.composerHint
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 16
                            topPadding: 8
                            bottomPadding: 8
                            leftPadding: 10
                            rightPadding: 10
                            background: Rectangle {
                                radius: 6
                                color: page.dark ? "#2C2C2C" : "#FFFFFF"
                            }
                            onTextChanged: if (listening) vm.draftEdited(text)
                            onCursorPositionChanged: if (listening) vm.draftEdited(text)

                            Keys.onPressed: function (event) {
                                if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                                    return
                                if (event.modifiers & Qt.ShiftModifier)
                                    return
                                event.accepted = true
                                if (preeditText.length > 0)
                                    return
                                page.send()
                            }
                        }
                    }

                    IconButton {
                        objectName: "emojiButton"
                        Layout.alignment: Qt.AlignBottom
                        implicitWidth: 36
                        implicitHeight: 36
                        enabled: vm.canSend
                        iconName: detail.panel === ChatDetailModel.Emoji ? "mood_filled" : "mood"
                        iconColor: enabled ? AppTheme.surfaceForeground : "#BDBDBD"
                        tooltip: "表情"
                        onClicked: detail.togglePanel(ChatDetailModel.Emoji)
                    }

                    // "发送" while there is something to send, else the plus of the attachment panel.
                    Button {
                        objectName: "sendButton"
                        visible: composerField.hasText
                        Layout.alignment: Qt.AlignBottom
                        Layout.bottomMargin: 2
                        implicitWidth: Math.max(52, implicitContentWidth + 24)
                        implicitHeight: 32
                        enabled: vm.canSend
                        padding: 0
                        topInset: 0
                        bottomInset: 0
                        contentItem: Text {
                            text: "发送"
                            color: "#FFFFFF"
                            font.pixelSize: 15
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            radius: 4
                            color: page.green
                            opacity: parent.enabled ? 1 : 0.5
                        }
                        onClicked: page.send()
                    }
                    IconButton {
                        objectName: "plusButton"
                        visible: !composerField.hasText
                        Layout.alignment: Qt.AlignBottom
                        implicitWidth: 36
                        implicitHeight: 36
                        enabled: vm.canSend
                        iconName: "add_circle"
                        iconColor: !enabled ? "#BDBDBD"
                                   : detail.panel === ChatDetailModel.Attachment ? page.green : AppTheme.surfaceForeground
                        tooltip: "更多"
                        onClicked: detail.togglePanel(ChatDetailModel.Attachment)
                    }
                    Item { Layout.preferredWidth: 4 }
                }
            }
        }

        // ---- the panel under the composer ----
        Loader {
            objectName: "panelLoader"
            Layout.fillWidth: true
            Layout.preferredHeight: item ? item.implicitHeight : 0
            active: !selection.active && detail.panel !== ChatDetailModel.None
            sourceComponent: detail.panel === ChatDetailModel.Emoji ? emojiPanel : attachmentPanel
        }
    }

    function send() {
        if (vm.canSend)
            vm.send(composerField.text)
    }
    Connections {
        target: vm
        function onSendSucceeded() { page.scrollToBottom(true) }
    }

    Component {
        id: emojiPanel
        EmojiPickerPanel {
            objectName: "emojiPanel"
            onPick: function (emoji) { detail.sendEmoji(emoji) }
        }
    }
    Component {
        id: attachmentPanel
        AttachmentPanel {
            objectName: "attachmentPanel"
            cells: detail.attachmentCells
            onSelect: function (type) { detail.handleAttachment(type) }
        }
    }

    // ---- the group notice in full ----
    Dialog {
        id: noticeDialog
        objectName: "groupNoticeDialog"
        anchors.centerIn: Overlay.overlay
        modal: true
        title: "群公告"
        width: Math.min(400, (parent ? parent.width : 400) - 48)
        contentItem: Flickable {
            implicitHeight: Math.min(noticeFull.implicitHeight, 320)
            contentHeight: noticeFull.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Label {
                id: noticeFull
                objectName: "groupNoticeFull"
                width: noticeDialog.availableWidth
                text: detail.groupNotice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 15
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "groupNoticeOk"
                text: "知道了"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }


    // ---- forward targets ----
    BottomSheet {
        id: forwardSheet
        objectName: "forwardSheet"
        property var targets: []
        property var onChosen: null
        // Along the page's own bottom edge and as wide as the page, also inside the desktop panel.
        parent: page
        onClosed: onChosen = null
        contentItem: Column {
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 4
                radius: 2
                color: page.lineColor
            }
            Text {
                objectName: "noForwardTargets"
                visible: forwardSheet.targets.length === 0
                width: forwardSheet.availableWidth
                height: 96
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "没有可转发的会话"
                color: page.mutedText
                font.pixelSize: 14
            }
            Text {
                visible: forwardSheet.targets.length > 0
                leftPadding: 16
                topPadding: 12
                bottomPadding: 8
                text: "转发到"
                font.pixelSize: 16
                font.bold: true
                color: AppTheme.surfaceForeground
            }
            ListView {
                // No current item: its hidden highlight would slide after each change, a frame at a time.
                currentIndex: -1
                visible: forwardSheet.targets.length > 0
                width: forwardSheet.availableWidth
                height: Math.min(contentHeight, 48 * 8)
                clip: true
                model: forwardSheet.targets
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "forwardTarget_" + modelData.chatId
                    width: ListView.view.width
                    height: 48
                    text: modelData.title
                    onClicked: {
                        const chosen = forwardSheet.onChosen
                        forwardSheet.onChosen = null
                        forwardSheet.close()
                        if (chosen)
                            chosen(modelData.chatId)
                    }
                }
            }
        }
    }
}
