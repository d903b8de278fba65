import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Qt.labs.qmlmodels
import Tavro.Mobile

// The message list that both conversation views show: the rows of the conversation's view-model,
// the hint and the down button over them, the message menu and the red packet openers. It keeps the
// rows on screen where they were when an older page comes in above, keeps a list that sits at its end
// there while rows grow or the list shrinks, and goes to the very end when asked (rows built after a
// jump change the height once more). What each view decides (its bubble width, its taps, its own
// menu entries, how it asks a question) it sets here.
Item {
    id: root
    required property ConversationViewModel vm
    // The list itself, for the view's own scrolling and for tests.
    readonly property alias view: messageList
    // The width that a bubble's width limit is a share of.
    property real bubbleScreenWidth: messageList.width
    // Selection mode: every row shows a mark and a tap toggles it (rowToggled).
    property bool selecting: false
    property var selectedIds: []
    // The row tinted after a reveal; empty for none.
    property string highlightedId: ""
    // Which bubble taps the view answers (the matching signals below).
    property bool senderTappable: false
    property bool replyTappable: false
    property bool pictureTappable: false
    // Scroll reports wait while an older page is being fetched (the view's own paging rule).
    property bool quietWhileLoading: false
    // An older page that still leaves the list unfilled asks for the next one at once.
    property bool pageUntilFilled: false
    // The message menu: where its sheet stands and how wide it gets. The red packet sheet and dialog
    // stand there too, so inside the desktop's panel they rise from the page, not the window.
    property Item menuParent: root
    property real menuMaxWidth: 640
    // The view's own menu entries: answers true when it took the entry.
    property var handleMenuEntry: function (value, messageId) { return false }
    // Asks a question of confirmationFor's shape; answers through callback(yes).
    property var ask: function (question, callback) { callback(false) }
    // Space kept free at the rows' right edge so the scroll bar never lies over a bubble.
    readonly property real scrollBarReserve: scrollBar.width

    signal avatarTapped(string senderId)
    signal senderTapped(string senderId)
    signal replyTapped(string messageId)
    signal pictureTapped(string source)
    // A long press or right click outside selection mode; the view opens its menu.
    signal menuRequested(string messageId)
    signal rowToggled(string messageId)
    signal downTapped()
    // The menu has gone; `value` is the entry that was chosen, empty for none.
    signal menuClosed(string value)

    readonly property color lineColor: AppTheme.isDark ? "#2B3945" : "#E8E8E8"
    readonly property color mutedText: AppTheme.isDark ? "#708499" : "#8E8E93"

    // ---- measuring ----
    function distanceToEnd() {
        return Math.max(0, messageList.originY + messageList.contentHeight - messageList.height - messageList.contentY)
    }
    function distanceToTop() {
        return Math.max(0, messageList.contentY - messageList.originY)
    }
    function endY() {
        return Math.max(messageList.originY, messageList.originY + messageList.contentHeight - messageList.height)
    }
    // How far the list can scroll at all; 1 or less means the messages do not fill it.
    function extent() {
        return endY() - messageList.originY
    }

    // ---- going to the end ----
    // At once. The rows near the end are built by the jump and laid out after it, which changes the
    // content's height again: the list keeps going to the end until that height has settled, and only
    // then is it at its end (`done`).
    function jumpToEnd(done) {
        if (messageList.count === 0)
            return
        vm.adjustingScroll = true
        scrollAnimation.stop()
        messageList.positionViewAtEnd()
        endSettle.begin(done || null)
    }
    // Eased over `duration` ms; the end is settled the same way once the animation is over.
    function animateToEnd(duration) {
        if (messageList.count === 0)
            return
        vm.adjustingScroll = true
        endSettle.stop()
        scrollAnimation.stop()
        scrollAnimation.toEnd = true
        scrollAnimation.from = messageList.contentY
        scrollAnimation.to = endY()
        scrollAnimation.duration = duration
        scrollAnimation.start()
    }
    readonly property bool animating: scrollAnimation.running || endSettle.running

    // Brings the row at `row` into view: first near enough to be built (proportionally to its place
    // among `count` rows when count > 1, then by its index), then, once it is built, eased so that it
    // stands at `alignment` of the visible part (`topAligned`: its top at that share of the height;
    // otherwise 0 puts it at the top and 1 at the bottom). `found(item)` or `missing()` follow.
    function reveal(row, options) {
        if (row < 0 || row >= messageList.count)
            return
        vm.adjustingScroll = true
        endSettle.stop()
        scrollAnimation.stop()
        if (options.count > 1)
            messageList.contentY = messageList.originY + Math.max(0, Math.min(extent(), extent() * row / (options.count - 1)))
        messageList.positionViewAtIndex(row, options.mode !== undefined ? options.mode : ListView.Beginning)
        Qt.callLater(function () {
            const item = messageList.itemAtIndex(row)
            if (!item) {
                vm.finishAdjusting(root.distanceToEnd())
                if (options.missing)
                    options.missing()
                return
            }
            const target = options.topAligned ? item.y - options.alignment * messageList.height
                                              : item.y - options.alignment * (messageList.height - item.height)
            scrollAnimation.toEnd = false
            scrollAnimation.from = messageList.contentY
            scrollAnimation.to = Math.max(messageList.originY, Math.min(root.endY(), target))
            scrollAnimation.duration = options.duration
            scrollAnimation.start()
            if (options.found)
                options.found(item)
        })
    }

    NumberAnimation {
        id: scrollAnimation
        property bool toEnd: false
        target: messageList
        property: "contentY"
        easing.type: Easing.OutCubic
        onFinished: {
            if (toEnd) {
                messageList.positionViewAtEnd()
                endSettle.begin(null)
                return
            }
            // Measured again: after a jump away from the end the next rebuild must not go back there.
            vm.finishAdjusting(root.distanceToEnd())
        }
    }
    // Goes to the end again on every tick until the content's height and the position have stood
    // still for two ticks (or half a second has passed), then ends the view's own scroll there.
    Timer {
        id: endSettle
        interval: 16
        repeat: true
        property var done: null
        property int ticks: 0
        property int still: 0
        property real lastHeight: -1
        function begin(callback) {
            done = callback
            ticks = 0
            still = 0
            lastHeight = messageList.contentHeight
            restart()
        }
        onTriggered: {
            messageList.forceLayout()
            if (root.distanceToEnd() > 0.5 || messageList.contentHeight !== lastHeight) {
                messageList.positionViewAtEnd()
                lastHeight = messageList.contentHeight
                still = 0
            } else {
                still += 1
            }
            ticks += 1
            if (still < 2 && ticks < 30)
                return
            stop()
            messageList.lastBottom = messageList.originY + messageList.contentHeight
            const callback = done
            done = null
            vm.finishAdjusting(root.distanceToEnd())
            if (callback)
                callback()
        }
    }

    // ---- the message menu ----
    function openMenu(messageId, entries) {
        if (entries.length === 0)
            return
        menuSheet.messageId = messageId
        menuSheet.entries = entries
        menuSheet.chosen = ""
        menuSheet.open()
    }
    // The shared entries run here, with the view's question where the entry asks one first.
    function chooseMenuEntry(value, messageId) {
        menuSheet.chosen = value
        menuSheet.close()
        if (root.handleMenuEntry(value, messageId))
            return
        const question = vm.confirmationFor(value, messageId)
        if (question.title === undefined) {
            vm.runMenuEntry(value, messageId)
            return
        }
        root.ask(question, function (yes) {
            if (yes)
                vm.runMenuEntry(value, messageId)
        })
    }

    BottomSheet {
        id: menuSheet
        objectName: "messageMenu"
        property string messageId
        property var entries: []
        property string chosen: ""
        parent: root.menuParent
        maxSheetWidth: root.menuMaxWidth
        onClosed: root.menuClosed(chosen)
        contentItem: Column {
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 4
                radius: 2
                color: root.lineColor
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
                        color: modelData.danger ? "#E53935" : root.mutedText
                    }
                    onClicked: root.chooseMenuEntry(modelData.value, menuSheet.messageId)
                }
            }
        }
    }

    // ---- red packets ----
    // `sent` runs when the sheet reports a sent packet.
    function showSendRedPacketSheet(sent) {
        const sheet = sendSheetComponent.createObject(root.menuParent, { chatId: vm.chatId })
        sheet.finished.connect(function (result) {
            sheet.destroy()
            if (result === true && sent)
                sent()
        })
        sheet.open()
        return sheet
    }
    function showRedPacketDialog(messageId) {
        const dialog = packetDialogComponent.createObject(root.menuParent, { chatId: vm.chatId, messageId: messageId })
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

    // ---- the list ----
    ListView {
        id: messageList
        objectName: "messageList"
        // No current item: its hidden highlight would slide after each change, a frame at a time.
        currentIndex: -1
        anchors.fill: parent
        visible: !root.vm.listEmpty
        model: root.vm.messages
        topMargin: 8
        bottomMargin: 8
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: false
        ScrollBar.vertical: ScrollBar {
            id: scrollBar
            objectName: "messageScrollBar"
            policy: ScrollBar.AsNeeded
        }

        // The top row on screen and how far its bottom stood from the view's top when rows are about
        // to be added above, so older pages appear above without moving what is read.
        property string anchorId: ""
        property real anchorOffset: 0
        property bool anchorWasAdjusting: false
        // Where the content ended at the last look, to tell whether the view sat at the end.
        property real lastBottom: 0
        // The first rows of a conversation (cached or fetched) are shown from its end at once: the
        // count changes before that frame is drawn, the content height may change first.
        property int lastCount: 0

        readonly property bool keepsItsEnd: root.vm.atEnd && !root.vm.adjustingScroll && !moving
                                            && !root.animating && count > 0 && !root.vm.searching

        onContentYChanged: {
            if (!moving && root.vm.atEnd && contentY + height >= lastBottom - 2)
                lastBottom = originY + contentHeight
            report()
        }
        onCountChanged: {
            if (lastCount === 0 && count > 0 && root.vm.atEnd && !root.vm.adjustingScroll) {
                positionViewAtEnd()
                lastBottom = originY + contentHeight
            }
            lastCount = count
        }
        onContentHeightChanged: {
            // Rows that grow once laid out (pictures, wrapped text) must not push the end of the list
            // out of view while the user is reading it there.
            const wasAtEnd = contentY + height >= lastBottom - 2
            lastBottom = originY + contentHeight
            if (wasAtEnd && keepsItsEnd)
                positionViewAtEnd()
            else
                report()
        }
        // The quote bar, the search bar or the window's size took or gave height: a list that sat at
        // its end stays there, so the newest message does not slip out of sight.
        onHeightChanged: {
            if (keepsItsEnd) {
                positionViewAtEnd()
                lastBottom = originY + contentHeight
            }
            report()
        }
        function report() {
            if (count === 0)
                return
            if (root.vm.adjustingScroll || (root.quietWhileLoading && (root.vm.loadingOlder || root.vm.searching)))
                return
            root.vm.scrolled(root.distanceToEnd(), root.distanceToTop())
        }

        function restoreAnchor() {
            const id = anchorId
            anchorId = ""
            const row = root.vm.messages.indexOfId(id)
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
            root.vm.adjustingScroll = anchorWasAdjusting
            if (root.pageUntilFilled && root.extent() <= 1 && !root.vm.searching)
                root.vm.loadOlder()
        }

        Connections {
            target: root.vm.messages
            function onRowsAboutToBeInserted(parent, first, last) {
                if (first !== 0 || messageList.count === 0 || messageList.anchorId !== "")
                    return
                const row = messageList.indexAt(20, messageList.contentY + 1)
                const item = row >= 0 ? messageList.itemAtIndex(row) : null
                if (!item)
                    return
                messageList.anchorId = root.vm.messages.idAt(row)
                // The row's bottom: its own time line may go once older rows stand above it.
                messageList.anchorOffset = item.y + item.height - messageList.contentY
                // Until the rows above are laid out the position is in flux: not the user's.
                messageList.anchorWasAdjusting = root.vm.adjustingScroll
                root.vm.adjustingScroll = true
            }
            function onRowsInserted(parent, first, last) {
                if (first === 0 && messageList.anchorId !== "")
                    Qt.callLater(messageList.restoreAnchor)
            }
        }

        // The typing row is a delegate of its own: it has none of a message's roles.
        delegate: DelegateChooser {
            role: "isTypingRow"
            DelegateChoice {
                roleValue: true
                Item {
                    objectName: "typingRow"
                    width: messageList.width
                    height: typing.height + 8
                    function settle() { }
                    TypingIndicator {
                        id: typing
                        x: 8
                        y: 4
                    }
                }
            }
            DelegateChoice {
                MessageRow {
                    list: root
                }
            }
        }
    }

    NewMessageHint {
        objectName: "newMessageHint"
        visible: root.vm.hintShown
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 8
        count: root.vm.hintCount
        up: root.vm.hintUp
        onTapped: root.vm.hintTapped()
    }

    RoundButton {
        objectName: "downButton"
        visible: root.vm.downButtonShown && !root.vm.listEmpty
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 12
        width: 40
        height: 40
        Material.background: AppTheme.isDark ? "#232E3C" : "#FFFFFF"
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
        onClicked: root.downTapped()
    }
}
