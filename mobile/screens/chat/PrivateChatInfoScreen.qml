import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "会话详情" of a private conversation: the peer, three quick actions, the remark, the pin and mute
// switches, clearing and deleting. No state of its own: PrivateChatInfoModel reads ImProvider.
ScreenPage {
    id: page
    objectName: "privateChatInfo"
    required property string chatId
    // Handed on to the profile card this page opens; see UserProfileCardScreen.
    property var chatOpener: null
    readonly property alias model: info

    readonly property var i: info.info
    readonly property bool ok: info.state === "ok"
    readonly property color _muted: Qt.rgba(AppTheme.surfaceForeground.r, AppTheme.surfaceForeground.g,
                                            AppTheme.surfaceForeground.b, 0.55)
    readonly property color _danger: "#F44336"

    title: "会话详情"
    barVisible: ok

    PrivateChatInfoModel {
        id: info
        provider: ImProvider
        chatId: page.chatId
        onNotice: function (text) { page.showSnack(text) }
        onCallScreenRequested: function (sessionId) { CallScreens.open(page, sessionId) }
    }

    function openCard() {
        Nav.push(page, "qrc:/qt/qml/Tavro/Mobile/screens/profile/UserProfileCardScreen.qml",
                 { userId: i.peerId, chatOpener: page.chatOpener })
    }
    function confirmClear() {
        return PeopleDialogs.ask(page, { title: "清空聊天记录", message: "确定清空此聊天的记录吗？会话还会保留。",
                                         confirmText: "清空", danger: true },
                                 function (yes) { if (yes) info.clearHistory() })
    }
    function confirmDelete() {
        return PeopleDialogs.ask(page, { title: "删除聊天", message: "确定删除此聊天记录吗？",
                                         confirmText: "删除", danger: true },
                                 function (yes) {
                                     if (!yes)
                                         return
                                     info.deleteChat()
                                     if (page.navigator && !page.navigator.isFirstPage(page))
                                         page.navigator.popToFirst()
                                 })
    }

    Text {
        objectName: "infoMissing"
        anchors.centerIn: parent
        visible: !page.ok
        text: info.state === "noUser" ? "用户不存在" : "会话不存在"
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: AppTheme.secondaryText
    }

    Flickable {
        anchors.fill: parent
        visible: page.ok
        contentHeight: column.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            ItemDelegate {
                objectName: "infoHeader"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                implicitWidth: Math.max(220, headerColumn.implicitWidth + 48)
                implicitHeight: headerColumn.implicitHeight + 24
                background: Rectangle {
                    radius: 48
                    color: parent.down ? AppTheme.pressOverlay : parent.hovered ? AppTheme.hoverOverlay : "transparent"
                }
                onClicked: page.openCard()
                contentItem: Item {
                    ColumnLayout {
                        id: headerColumn
                        anchors.centerIn: parent
                        spacing: 6
                        UserAvatar {
                            Layout.alignment: Qt.AlignHCenter
                            size: 88
                            initials: page.i.initials || ""
                            color: page.i.avatarColor || "#3390EC"
                            avatar: page.i.avatar || ""
                            showPresence: true
                            online: page.i.online === true
                        }
                        Text {
                            objectName: "infoName"
                            Layout.alignment: Qt.AlignHCenter
                            text: page.i.name || ""
                            textFormat: Text.PlainText
                            font.pixelSize: 20
                            font.weight: Font.Bold
                            color: AppTheme.surfaceForeground
                        }
                        Text {
                            objectName: "infoNickname"
                            Layout.alignment: Qt.AlignHCenter
                            visible: (page.i.remark || "").length > 0
                            text: "昵称：" + (page.i.nickname || "")
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: page._muted
                        }
                        Text {
                            objectName: "infoPresence"
                            Layout.alignment: Qt.AlignHCenter
                            text: page.i.presence || ""
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            color: page.i.online === true ? AppTheme.primary : page._muted
                        }
                    }
                }
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                spacing: 24
                Chip { objectName: "chipMessage"; iconName: "chat_bubble"; label: "发消息"; onTapped: page.close() }
                Chip { objectName: "chipVoice"; iconName: "call"; label: "语音"; onTapped: info.startCall(false) }
                Chip { objectName: "chipVideo"; iconName: "videocam"; label: "视频"; onTapped: info.startCall(true) }
            }

            Divider { }
            Row_ {
                objectName: "rowProfile"
                iconName: "person"
                title: "查看资料"
                subtitle: "IM 号 " + (page.i.imNumber || "")
                chevron: true
                onClicked: page.openCard()
            }
            Row_ {
                objectName: "rowRemark"
                visible: page.i.friend === true
                iconName: "edit_note"
                title: "设置备注"
                subtitle: (page.i.remark || "").length > 0 ? page.i.remark : "未设置"
                chevron: true
                onClicked: PeopleDialogs.editRemark(page, page.i.peerId, function (m) { page.showSnack(m) })
            }
            Divider { }
            Text {
                Layout.leftMargin: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 4
                text: "会话设置"
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: AppTheme.primary
            }
            SwitchRow {
                objectName: "switchPin"
                iconName: "push_pin"
                title: page.i.pinned === true ? "取消置顶" : "置顶聊天"
                on: page.i.pinned === true
                onFlipped: info.togglePin()
            }
            SwitchRow {
                objectName: "switchMute"
                iconName: page.i.muted === true ? "notifications_off" : "notifications"
                title: page.i.muted === true ? "取消静音" : "消息免打扰"
                on: page.i.muted === true
                onFlipped: info.toggleMute()
            }
            Divider { }
            Row_ {
                objectName: "rowClear"
                iconName: "deleteSweep"
                title: "清空聊天记录"
                onClicked: page.confirmClear()
            }
            Row_ {
                objectName: "rowDelete"
                iconName: "delete"
                title: "删除聊天"
                danger: true
                onClicked: page.confirmDelete()
            }
        }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: AppTheme.divider
    }

    component Chip: ItemDelegate {
        id: chip
        property string iconName
        property string label
        signal tapped()
        width: 72
        height: 64
        background: Rectangle {
            radius: 12
            color: chip.down ? AppTheme.pressOverlay : chip.hovered ? AppTheme.hoverOverlay : "transparent"
        }
        onClicked: tapped()
        contentItem: Column {
            spacing: 4
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 26
                height: 26
                name: chip.iconName
                color: AppTheme.primary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: chip.label
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: AppTheme.surfaceForeground
            }
        }
    }

    component Row_: ItemDelegate {
        id: row
        property string iconName
        property string title
        property string subtitle
        property bool chevron: false
        property bool danger: false
        Layout.fillWidth: true
        implicitHeight: subtitle.length > 0 ? 64 : 52
        contentItem: RowLayout {
            spacing: 16
            AppIcon {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                name: row.iconName
                color: row.danger ? page._danger : AppTheme.secondaryText
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    text: row.title
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: row.danger ? page._danger : AppTheme.surfaceForeground
                }
                Text {
                    objectName: "subtitle"
                    Layout.fillWidth: true
                    visible: row.subtitle.length > 0
                    text: row.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: AppTheme.secondaryText
                }
            }
            AppIcon {
                visible: row.chevron
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                name: "chevron_right"
                color: AppTheme.secondaryText
            }
        }
    }

    component SwitchRow: ItemDelegate {
        id: sw
        property string iconName
        property string title
        property bool on: false
        signal flipped()
        Layout.fillWidth: true
        implicitHeight: 52
        onClicked: flipped()
        contentItem: RowLayout {
            spacing: 16
            AppIcon {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                name: sw.iconName
                color: AppTheme.secondaryText
            }
            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: sw.title
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: AppTheme.surfaceForeground
            }
            Switch {
                objectName: "switch"
                checked: sw.on
                onToggled: {
                    // The shown value follows the provider, not the click.
                    checked = Qt.binding(function () { return sw.on })
                    sw.flipped()
                }
            }
        }
    }
}
