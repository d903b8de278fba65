import QtQuick
import Tavro.Mobile

// One message of a conversation's list: its time line, the sender area (the avatar, empty space, or
// the selection mark while selecting) and the bubble. The roles come from the message list model;
// `list` is the MessageList that holds the row and says what the view answers.
Rectangle {
    id: row
    // The MessageList (typed loosely: the list names this type too).
    required property Item list
    required property int index
    required property string messageId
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
    // MessageListModel.SenderArea: 0 none, 1 the avatar, 2 empty space.
    required property int senderArea
    required property string avatarInitials
    required property color avatarColor
    required property string avatar
    required property bool dateSeparator

    readonly property bool highlighted: list.highlightedId.length > 0 && list.highlightedId === messageId
    readonly property bool selecting: list.selecting
    readonly property bool selected: selecting && list.selectedIds.indexOf(messageId) >= 0
    readonly property color primary: AppTheme.primary

    objectName: "messageRow_" + messageId
    // Lays the row out now, before it is measured (keeping rows in place as older ones come in).
    function settle() { rowColumn.forceLayout() }
    width: list.view.width
    height: rowColumn.height
    color: selected ? Qt.rgba(primary.r, primary.g, primary.b, 0.10)
           : highlighted ? Qt.rgba(primary.r, primary.g, primary.b, 0.14)
           : "transparent"

    Column {
        id: rowColumn
        width: parent.width - row.list.scrollBarReserve
        DateSeparator {
            visible: row.dateSeparator
            width: parent.width
            time: row.createdAt
        }
        Row {
            width: parent.width
            Item {
                visible: row.selecting
                width: 40
                height: 42
                AppIcon {
                    objectName: "selectMark"
                    x: 10
                    y: 10
                    width: 22
                    height: 22
                    name: row.selected ? "check_circle" : "radio_unchecked"
                    color: row.selected ? AppTheme.primary : "#B0B0B0"
                }
            }
            Item {
                visible: !row.selecting && row.senderArea !== 0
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
                    TapHandler { onTapped: row.list.avatarTapped(row.senderId) }
                }
            }
            MessageBubble {
                objectName: "bubble_" + row.messageId
                width: parent.width - (row.selecting ? 40 : row.senderArea !== 0 ? 48 : 0)
                screenWidth: row.list.bubbleScreenWidth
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
                senderTappable: row.list.senderTappable && !row.selecting && row.senderArea === 1
                replyTappable: row.list.replyTappable && !row.selecting && row.replyLabel.length > 0
                redPacketTappable: !row.selecting
                pictureTappable: row.list.pictureTappable
                onSenderTapped: row.list.senderTapped(row.senderId)
                onReplyTapped: row.list.replyTapped(row.messageId)
                onRedPacketTapped: row.list.showRedPacketDialog(row.messageId)
                onPictureTapped: source => row.list.pictureTapped(source)
                onMenuRequested: {
                    if (row.selecting)
                        row.list.rowToggled(row.messageId)
                    else
                        row.list.menuRequested(row.messageId)
                }
            }
        }
    }
    // In selection mode a tap anywhere on the row toggles its message.
    MouseArea {
        objectName: "selectArea"
        anchors.fill: parent
        visible: row.selecting
        onClicked: row.list.rowToggled(row.messageId)
        onPressAndHold: row.list.rowToggled(row.messageId)
    }
}
