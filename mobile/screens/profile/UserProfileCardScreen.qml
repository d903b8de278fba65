import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// The one page that shows a person: oneself, a friend, a stranger or a blocked user, with the actions
// that fit. It holds no state: ProfileCardModel reads everything from ImProvider on each change.
ScreenPage {
    id: page
    objectName: "profileCard"
    // The person shown.
    required property string userId
    // Opens a private conversation where the host shows conversations, for a card shown outside a
    // navigator; in one, the conversation page is pushed above the card.
    property var chatOpener: null
    readonly property alias model: card

    signal chatRequested(string chatId)

    readonly property var c: card.card
    readonly property bool exists: c.exists === true
    readonly property color _card: AppTheme.isDark ? "#17212B" : "#FFFFFF"
    readonly property color _page: AppTheme.isDark ? "#0E1621" : "#EDEDED"
    readonly property color _accent: AppTheme.isDark ? "#6AB2F2" : "#576B95"
    readonly property color _muted: AppTheme.secondaryText

    title: ""
    barVisible: exists
    background: Rectangle { color: page.exists ? page._page : AppTheme.pageBackground }

    ProfileCardModel {
        id: card
        provider: ImProvider
        userId: page.userId
        onNotice: function (text) { page.showSnack(text) }
        onCallScreenRequested: function (sessionId) { CallScreens.open(page, sessionId) }
        onChatOpened: function (chatId) { page._showChat(chatId) }
        onFriendDeleted: {
            if (page.navigator && !page.navigator.isFirstPage(page))
                page.navigator.popToFirst()
        }
    }
    Component.onCompleted: card.start()

    function _showChat(chatId) {
        chatRequested(chatId)
        // The conversation opens as a page above the card, in the card's own navigator.
        if (navigator) {
            Nav.push(page, PageDirectory.find("ChatDetailScreen"), { chatId: chatId })
            return
        }
        if (chatOpener)
            chatOpener(chatId)
    }
    function editRemark() {
        return PeopleDialogs.editRemark(page, userId, function (message) { page.showSnack(message) })
    }
    function confirmBlock() {
        return PeopleDialogs.ask(page, { title: "拉黑", message: "拉黑后双方不再是好友，也无法互相发消息。",
                                         confirmText: "拉黑", danger: true },
                                 function (yes) { if (yes) card.block() })
    }
    function confirmDelete() {
        return PeopleDialogs.ask(page, { title: "删除好友",
                                         message: "删除后双方不再是好友，各自的私聊也会从列表中消失。",
                                         confirmText: "删除", danger: true },
                                 function (yes) { if (yes) card.deleteFriend() })
    }
    function showCalls() {
        const choice = card.callChoice()
        if (choice === "voice" || choice === "video")
            card.startCall(choice === "video")
        else if (choice === "sheet")
            _openSheet([{ value: "voice", label: "语音通话" }, { value: "video", label: "视频通话" }])
    }
    function showMore() {
        const labels = { remark: "设置备注和标签", unblock: "移出黑名单", block: "加入黑名单", delete: "删除" }
        _openSheet(card.moreEntries.map(function (v) {
            return { value: v, label: labels[v], destructive: v === "delete" }
        }))
    }
    function _openSheet(entries) {
        const sheet = sheetComponent.createObject(page, { entries: entries })
        sheet.chosen.connect(function (value) { page._onSheet(value) })
        sheet.closed.connect(function () { sheet.destroy() })
        sheet.open()
        return sheet
    }
    function _onSheet(value) {
        switch (value) {
        case "voice": card.startCall(false); break
        case "video": card.startCall(true); break
        case "remark": editRemark(); break
        case "unblock": card.unblock(); break
        case "block": confirmBlock(); break
        case "delete": confirmDelete(); break
        }
    }
    function _act(action) {
        switch (action) {
        case "unblock": card.unblock(); break
        case "chat": card.openChat(); break
        case "call": showCalls(); break
        case "add": card.addFriend(); break
        }
    }

    barActions: [
        IconButton {
            objectName: "cardMore"
            visible: page.exists && page.c.self !== true
            iconName: "more_horiz"
            iconColor: AppTheme.appBarForeground
            tooltip: "更多"
            onClicked: page.showMore()
        }
    ]

    Text {
        objectName: "cardNotFound"
        anchors.centerIn: parent
        visible: !page.exists
        text: "用户不存在"
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: AppTheme.secondaryText
    }

    Flickable {
        anchors.fill: parent
        visible: page.exists
        contentHeight: column.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: Math.min(560, parent.width)
            x: (parent.width - width) / 2
            spacing: 8

            // ---- header ----
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 40
                color: page._card
                RowLayout {
                    id: header
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 20
                    spacing: 16
                    UserAvatar {
                        id: avatar
                        objectName: "cardAvatar"
                        Layout.alignment: Qt.AlignTop
                        size: 64
                        radius: 6
                        initials: page.c.initials || ""
                        color: page.c.avatarColor || "#3390EC"
                        avatar: page.c.avatar || ""
                        MouseArea {
                            anchors.fill: parent
                            enabled: (page.c.avatar || "").length > 0
                            onClicked: Nav.push(page, "qrc:/qt/qml/Tavro/Mobile/screens/viewer/ImageViewerScreen.qml",
                                                { source: page.c.avatar })
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            objectName: "cardName"
                            Layout.fillWidth: true
                            text: page.c.name || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: 22
                            font.weight: Font.DemiBold
                            color: AppTheme.surfaceForeground
                        }
                        Text {
                            objectName: "cardNickname"
                            Layout.fillWidth: true
                            visible: (page.c.remark || "").length > 0
                            text: "昵称：" + (page.c.nickname || "")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            color: page._muted
                        }
                        Text {
                            objectName: "cardImNumber"
                            Layout.fillWidth: true
                            text: "IM号：" + (page.c.imNumber || "")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            color: page._muted
                            MouseArea {
                                anchors.fill: parent
                                onClicked: card.copyImNumber()
                            }
                        }
                        Text {
                            objectName: "cardStatus"
                            text: page.c.status || ""
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            color: page.c.online === true ? "#4CAF50" : page._muted
                        }
                    }
                }
            }

            // ---- remark ----
            ItemDelegate {
                objectName: "cardRemarkRow"
                Layout.fillWidth: true
                visible: page.c.friend === true
                implicitHeight: 56
                background: Rectangle { color: page._card }
                onClicked: page.editRemark()
                contentItem: RowLayout {
                    Text {
                        Layout.fillWidth: true
                        leftPadding: 4
                        text: "设置备注和标签"
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        color: AppTheme.surfaceForeground
                    }
                    AppIcon {
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        name: "chevron_right"
                        color: page._muted
                    }
                }
            }

            // ---- info ----
            Rectangle {
                id: infoCard
                objectName: "cardInfo"
                Layout.fillWidth: true
                readonly property var rows: {
                    const out = []
                    if ((page.c.username || "").length > 0)
                        out.push({ key: "username", label: "用户名", value: "@" + page.c.username })
                    if ((page.c.phone || "").length > 0)
                        out.push({ key: "phone", label: "手机号", value: page.c.phone })
                    if ((page.c.bio || "").length > 0)
                        out.push({ key: "bio", label: "个性签名", value: page.c.bio })
                    return out
                }
                visible: rows.length > 0
                implicitHeight: infoColumn.implicitHeight
                color: page._card
                ColumnLayout {
                    id: infoColumn
                    width: parent.width
                    spacing: 0
                    Repeater {
                        model: infoCard.rows
                        delegate: ColumnLayout {
                            id: info
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            spacing: 0
                            Rectangle {
                                Layout.fillWidth: true
                                Layout.leftMargin: 16
                                implicitHeight: 1
                                visible: info.index > 0
                                color: AppTheme.divider
                            }
                            RowLayout {
                                objectName: "cardInfo_" + info.modelData.key
                                Layout.fillWidth: true
                                Layout.margins: 16
                                spacing: 16
                                Text {
                                    Layout.alignment: Qt.AlignTop
                                    text: info.modelData.label
                                    textFormat: Text.PlainText
                                    font.pixelSize: 15
                                    color: page._muted
                                }
                                Text {
                                    objectName: "value"
                                    Layout.fillWidth: true
                                    horizontalAlignment: Text.AlignRight
                                    text: info.modelData.value
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 15
                                    color: AppTheme.surfaceForeground
                                }
                            }
                        }
                    }
                }
            }

            // ---- actions ----
            Rectangle {
                Layout.fillWidth: true
                visible: card.actions.length > 0
                implicitHeight: actionColumn.implicitHeight
                color: page._card
                ColumnLayout {
                    id: actionColumn
                    width: parent.width
                    spacing: 0
                    Repeater {
                        model: card.actions
                        delegate: ColumnLayout {
                            id: action
                            required property string modelData
                            required property int index
                            readonly property var look: ({
                                unblock: { label: "移出黑名单", icon: "block" },
                                chat: { label: "发消息", icon: "chat_bubble" },
                                call: { label: "音视频通话", icon: "videocam" },
                                add: { label: "添加到通讯录", icon: "person_add" }
                            })[modelData]
                            Layout.fillWidth: true
                            spacing: 0
                            Rectangle {
                                Layout.fillWidth: true
                                implicitHeight: 1
                                visible: action.index > 0
                                color: AppTheme.divider
                            }
                            ItemDelegate {
                                objectName: "cardAction_" + action.modelData
                                Layout.fillWidth: true
                                implicitHeight: 56
                                onClicked: page._act(action.modelData)
                                contentItem: Item {
                                    Row {
                                        anchors.centerIn: parent
                                        spacing: 8
                                        AppIcon {
                                            width: 22
                                            height: 22
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: action.look.icon
                                            color: page._accent
                                        }
                                        Text {
                                            objectName: "label"
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: action.look.label
                                            textFormat: Text.PlainText
                                            font.pixelSize: 16
                                            font.weight: Font.Medium
                                            color: page._accent
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Item { Layout.preferredHeight: 16 }
        }
    }

    Component {
        id: sheetComponent
        ActionSheet { objectName: "cardSheet" }
    }
}
