import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "聊天信息" of a group: the member grid, the name, notice and own nickname, the conversation's and
// the group's switches, clearing, leaving and dissolving. Every rule (who sees and may change what, the
// grid's size, the editors' limits) is GroupInfoModel's; this file lays it out.
ScreenPage {
    id: page
    objectName: "groupInfo"
    required property string chatId
    // Handed on to the profile card this page opens; see UserProfileCardScreen.
    property var chatOpener: null
    readonly property alias model: info

    // The members page and the add-members page are found by name, so their cells stay inert until
    // the pages exist.
    readonly property url membersPage: PageDirectory.find("GroupMembersScreen")
    readonly property url addMembersPage: PageDirectory.find("AddGroupMembersScreen")
    readonly property url profileCardPage: PageDirectory.find("UserProfileCardScreen")

    readonly property color danger: "#FA5151"
    readonly property real gridMargin: 24
    // The grouped look of the people pages: cards on a tinted page.
    readonly property color cardColor: AppTheme.isDark ? "#17212B" : "#FFFFFF"
    readonly property color pageColor: AppTheme.isDark ? "#0E1621" : "#EDEDED"

    title: info.title
    barVisible: info.exists
    background: Rectangle { color: info.exists ? page.pageColor : AppTheme.pageBackground }

    GroupInfoModel {
        id: info
        provider: ImProvider
        chatId: page.chatId
        onToast: function (text) { page.showSnack(text, 1000) }
        onSnack: function (text) { page.showSnack(text) }
        onProfileRequested: function (userId) { page.openCard(userId) }
        onLeaveConfirmationRequested: page.confirmLeave()
        onGroupLeft: {
            // As the panel's first page it stays, showing that the group is gone.
            if (page.navigator && !page.navigator.isFirstPage(page))
                page.navigator.popToFirst()
        }
    }

    function openCard(userId) {
        if (profileCardPage.toString().length > 0)
            Nav.push(page, profileCardPage, { userId: userId, chatOpener: page.chatOpener })
    }
    function openMembers() {
        if (membersPage.toString().length > 0)
            Nav.push(page, membersPage, { chatId: page.chatId })
    }
    function openAddMembers() {
        info.endRemoveMode()
        if (addMembersPage.toString().length > 0)
            Nav.push(page, addMembersPage, { chatId: page.chatId })
    }

    function confirm(title, text, callback) {
        return PeopleDialogs.ask(page, { title: title, message: text, confirmText: "确定", danger: false }, callback)
    }
    function confirmClear() {
        return confirm("清空聊天记录", "确定清空本群的聊天记录吗？", function (yes) { if (yes) info.clearHistory() })
    }
    function confirmLeave() {
        return confirm("删除并退出", "退出后不会通知群聊中其他成员，且不再接收此群聊消息",
                       function (yes) { if (yes) info.leave() })
    }
    function confirmDissolve() {
        return confirm("解散该群聊", "解散后所有成员将被移出，确定继续？", function (yes) { if (yes) info.dissolve() })
    }

    function _editText(options, save) {
        const dialog = textDialog.createObject(page, options)
        dialog.answered.connect(function (yes, text) {
            dialog.destroy()
            if (yes)
                save(text)
        })
        dialog.open()
        return dialog
    }
    function editName() {
        return _editText({ title: "修改群聊名称", hint: "群聊名称", initialText: info.groupName,
                           maxLength: info.nameMaxLength }, info.saveGroupName)
    }
    function editNotice() {
        return _editText({ title: "群公告", hint: "填写群公告", initialText: info.notice,
                           maxLength: info.noticeMaxLength, multiline: true, maxLines: info.noticeMaxLines },
                         info.saveNotice)
    }
    function editNickname() {
        return _editText({ title: "我的群昵称", hint: "在本群显示的名字", initialText: info.myNickname,
                           maxLength: info.nicknameMaxLength }, info.saveNickname)
    }

    Component {
        id: textDialog
        GroupTextDialog { }
    }

    Text {
        objectName: "groupMissing"
        anchors.centerIn: parent
        visible: !info.exists
        text: "群组不存在"
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: AppTheme.secondaryText
    }

    Flickable {
        id: flick
        objectName: "groupInfoFlick"
        anchors.fill: parent
        visible: info.exists
        contentHeight: column.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: column
            width: flick.width
            spacing: 8

            // ---- members ----
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: gridColumn.implicitHeight
                color: page.cardColor

                ColumnLayout {
                    id: gridColumn
                    width: parent.width
                    spacing: 0

                    Flow {
                        id: grid
                        objectName: "memberGrid"
                        // Five cells and four gaps a line; rounded down so that rounding never wraps the fifth.
                        readonly property real cellWidth: Math.floor((width - 48) / 5)
                        Layout.fillWidth: true
                        Layout.leftMargin: page.gridMargin
                        Layout.rightMargin: page.gridMargin
                        Layout.topMargin: 16
                        Layout.bottomMargin: info.moreMembers ? 4 : 16
                        spacing: 12
                        // Flow has one spacing for both directions; the lines get theirs from the cells.
                        Repeater {
                            model: info.grid
                            delegate: Item {
                                id: cell
                                required property string kind
                                required property string userId
                                required property string label
                                required property string initials
                                required property color avatarColor
                                required property string avatar
                                required property bool known
                                required property bool removable
                                required property bool active
                                objectName: kind === "member" ? "member_" + userId : "cell_" + kind
                                width: grid.cellWidth
                                height: 56 + 6 + nameMetrics.height + 4

                                ItemDelegate {
                                    id: face
                                    objectName: "tap"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    y: 0
                                    width: 56
                                    height: 56
                                    // Material's delegate pads 8 above and below even with padding 0.
                                    padding: 0
                                    verticalPadding: 0
                                    background: Item { }
                                    onClicked: {
                                        if (cell.kind === "member")
                                            info.tapMember(cell.userId)
                                        else if (cell.kind === "add")
                                            page.openAddMembers()
                                        else
                                            info.toggleRemoveMode()
                                    }
                                    contentItem: Item {
                                        UserAvatar {
                                            visible: cell.kind === "member"
                                            size: 56
                                            radius: 6
                                            initials: cell.initials
                                            color: cell.avatarColor
                                            avatar: cell.avatar
                                        }
                                        Canvas {
                                            id: outline
                                            visible: cell.kind !== "member"
                                            anchors.fill: parent
                                            readonly property color stroke: cell.active ? AppTheme.primary : "#9E9E9E"
                                            onStrokeChanged: requestPaint()
                                            onPaint: {
                                                const ctx = getContext("2d")
                                                ctx.reset()
                                                ctx.strokeStyle = stroke
                                                ctx.lineWidth = 1.2
                                                ctx.setLineDash([3.5 / 1.2, 2.5 / 1.2])
                                                const inset = 0.6, r = 6
                                                const w = width - inset * 2, h = height - inset * 2
                                                ctx.beginPath()
                                                ctx.roundedRect(inset, inset, w, h, r, r)
                                                ctx.stroke()
                                            }
                                        }
                                        AppIcon {
                                            visible: cell.kind !== "member"
                                            anchors.centerIn: parent
                                            width: 30
                                            height: 30
                                            name: cell.kind === "add" ? "add" : "remove"
                                            color: outline.stroke
                                        }
                                    }
                                }
                                Rectangle {
                                    objectName: "removeBadge"
                                    visible: cell.removable
                                    width: 18
                                    height: 18
                                    radius: 9
                                    x: face.x + face.width + 4 - width
                                    y: -4
                                    color: page.danger
                                    border.color: "white"
                                    border.width: 1.5
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 8
                                        height: 2
                                        color: "white"
                                    }
                                }
                                Text {
                                    objectName: "label"
                                    anchors.top: face.bottom
                                    anchors.topMargin: 6
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    // The action cells carry an unseen line so that both kinds line up.
                                    opacity: cell.kind === "member" ? 1 : 0
                                    text: cell.kind === "member" ? cell.label : " "
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: 12
                                    color: AppTheme.secondaryText
                                }
                            }
                        }
                    }
                    FontMetrics {
                        id: nameMetrics
                        font.pixelSize: 12
                    }
                    ItemDelegate {
                        objectName: "moreMembers"
                        visible: info.moreMembers
                        Layout.fillWidth: true
                        Layout.bottomMargin: 4
                        onClicked: page.openMembers()
                        contentItem: Row {
                            spacing: 2
                            Item { width: (parent.width - moreText.implicitWidth - 20) / 2; height: 1 }
                            Text {
                                id: moreText
                                anchors.verticalCenter: parent.verticalCenter
                                text: "查看更多群成员"
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                color: AppTheme.secondaryText
                            }
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                name: "expand_more"
                                color: AppTheme.secondaryText
                            }
                        }
                    }
                }
            }

            TileGroup {
                InfoTile {
                    objectName: "tileMembers"
                    title: "群成员"
                    value: info.memberCount + "人"
                    tappable: true
                    onTapped: page.openMembers()
                }
            }

            TileGroup {
                InfoTile {
                    objectName: "tileName"
                    title: "群聊名称"
                    value: info.groupName
                    tappable: info.canEdit
                    onTapped: page.editName()
                }
                TileDivider { }
                InfoTile {
                    objectName: "tileNotice"
                    title: "群公告"
                    value: info.noticeShown
                    tappable: info.canEdit
                    onTapped: page.editNotice()
                }
                TileDivider { }
                InfoTile {
                    objectName: "tileNickname"
                    title: "我的群昵称"
                    value: info.myNicknameShown
                    tappable: true
                    onTapped: page.editNickname()
                }
            }

            TileGroup {
                SwitchTile {
                    objectName: "switchPin"
                    title: "置顶聊天"
                    on: info.pinned
                    changeable: true
                    onFlipped: function () { info.togglePin() }
                }
                TileDivider { }
                SwitchTile {
                    objectName: "switchMute"
                    title: "消息免打扰"
                    on: info.muted
                    changeable: true
                    onFlipped: function () { info.toggleMute() }
                }
            }

            TileGroup {
                SwitchTile {
                    objectName: "switchMuteAll"
                    visible: info.canManage
                    title: "全体禁言"
                    subtitle: "开启后仅群主和管理员可发言"
                    on: info.muteAll
                    changeable: true
                    onFlipped: function (value) { info.setMuteAllOn(value) }
                }
                InfoTile {
                    objectName: "tileMuteAll"
                    visible: !info.canManage && info.muteAll
                    title: "全体禁言"
                    value: "已开启"
                }
                TileDivider { visible: info.canManage || info.muteAll }
                SwitchTile {
                    objectName: "switchOnlyAdminsInvite"
                    title: "仅管理员可邀请"
                    on: info.onlyAdminsCanInvite
                    changeable: info.isOwner
                    onFlipped: function (value) { info.setOnlyAdminsCanInviteOn(value) }
                }
                TileDivider { }
                SwitchTile {
                    objectName: "switchOnlyAdminsEdit"
                    title: "仅管理员可修改群信息"
                    on: info.onlyAdminsCanEditInfo
                    changeable: info.isOwner
                    onFlipped: function (value) { info.setOnlyAdminsCanEditInfoOn(value) }
                }
            }

            TileGroup {
                InfoTile {
                    objectName: "tileClear"
                    title: "清空聊天记录"
                    tappable: true
                    onTapped: page.confirmClear()
                }
            }

            TileGroup {
                ActionTile {
                    objectName: "actionLeave"
                    label: "删除并退出"
                    onTapped: info.requestLeave()
                }
                TileDivider { visible: info.isOwner }
                ActionTile {
                    objectName: "actionDissolve"
                    visible: info.isOwner
                    label: "解散该群聊"
                    onTapped: page.confirmDissolve()
                }
            }
        }
    }

    // A card of tiles with thin dividers between them.
    component TileGroup: Rectangle {
        default property alias tiles: tileColumn.data
        Layout.fillWidth: true
        implicitHeight: tileColumn.implicitHeight
        visible: tileColumn.implicitHeight > 0
        color: page.cardColor
        ColumnLayout {
            id: tileColumn
            width: parent.width
            spacing: 0
        }
    }

    component TileDivider: ThinDivider {
        Layout.fillWidth: true
        Layout.leftMargin: 16
    }

    component InfoTile: ItemDelegate {
        id: tile
        property string title
        property string value
        property bool tappable: false
        property bool chevron: tappable
        signal tapped()
        Layout.fillWidth: true
        implicitHeight: 56
        hoverEnabled: tappable
        down: tappable && pressed
        onClicked: if (tappable) tapped()
        background: Rectangle {
            color: tile.down ? AppTheme.pressOverlay : tile.hovered ? AppTheme.hoverOverlay : "transparent"
        }
        contentItem: RowLayout {
            spacing: 12
            Text {
                objectName: "title"
                text: tile.title
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: AppTheme.surfaceForeground
            }
            Text {
                objectName: "value"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: tile.value
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                color: AppTheme.secondaryText
            }
            AppIcon {
                objectName: "chevron"
                visible: tile.chevron
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                name: "chevron_right"
                color: AppTheme.secondaryText
            }
        }
    }

    component SwitchTile: ItemDelegate {
        id: sw
        property string title
        property string subtitle
        property bool on: false
        property bool changeable: false
        // Called with the value the user asked for; the switch itself keeps showing the stored value.
        property var onFlipped: null
        Layout.fillWidth: true
        implicitHeight: Math.max(56, switchRow.implicitHeight + 16)
        enabled: changeable
        onClicked: flip()
        function flip() {
            if (changeable && onFlipped)
                onFlipped(!on)
        }
        background: Rectangle {
            color: sw.down ? AppTheme.pressOverlay : sw.hovered ? AppTheme.hoverOverlay : "transparent"
        }
        contentItem: RowLayout {
            id: switchRow
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    text: sw.title
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: sw.changeable ? AppTheme.surfaceForeground : AppTheme.disabledText
                }
                Text {
                    objectName: "subtitle"
                    Layout.fillWidth: true
                    visible: sw.subtitle.length > 0
                    text: sw.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: AppTheme.secondaryText
                }
            }
            Switch {
                objectName: "switch"
                checked: sw.on
                enabled: sw.changeable
                onToggled: {
                    // The click flipped the control and broke its binding: it shows the stored value
                    // again, and changes when the provider reports the new one.
                    checked = Qt.binding(function () { return sw.on })
                    sw.flip()
                }
            }
        }
    }

    component ActionTile: ItemDelegate {
        id: action
        property string label
        property bool destructive: true
        signal tapped()
        Layout.fillWidth: true
        implicitHeight: 56
        onClicked: tapped()
        background: Rectangle {
            color: action.down ? AppTheme.pressOverlay : action.hovered ? AppTheme.hoverOverlay : "transparent"
        }
        contentItem: Text {
            objectName: "label"
            text: action.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16
            color: page.danger
        }
    }
}
