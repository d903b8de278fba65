import QtQuick
import Tavro.Mobile

// One row of the conversation list. It takes the conversation's values as its list model gives them
// (the texts already formatted), so a delegate costs no more than its few bindings.
Item {
    id: tile
    property string chatId
    // The conversation's display title.
    property string title
    property string initials
    property color avatarColor: "#3390EC"
    property bool isGroup: false
    // Presence dot on the avatar (private conversations only).
    property bool online: false
    // Presence line under the title; empty for none.
    property string presenceText
    property bool presenceOnline: false
    property bool pinned: false
    property bool muted: false
    // Time of the last message, formatted (empty without one).
    property string timeText
    property bool typing: false
    // The typing line; empty reads "正在输入...".
    property string typingText
    // The stored composer draft, untrimmed.
    property string draft
    // The last-message line, formatted ("暂无消息" without one).
    property string previewText
    property int unreadCount: 0
    // The notification setting: no badge at all while it is off.
    property bool notificationsOn: true

    signal tapped()

    readonly property string _draft: draft.trim()
    readonly property bool _presenceShown: presenceText.length > 0 && !typing

    implicitHeight: 72
    implicitWidth: 320

    TapHandler {
        onTapped: tile.tapped()
    }
    HoverHandler {
        id: hover
    }
    Rectangle {
        anchors.fill: parent
        color: AppTheme.hoverOverlay
        visible: hover.hovered
    }

    UserAvatar {
        id: avatar
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        size: 52
        initials: tile.initials
        color: tile.avatarColor
        icon: tile.isGroup ? "group" : ""
        showPresence: !tile.isGroup
        online: tile.online
    }

    Item {
        id: body
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        height: firstLine.height + (tile._presenceShown ? presence.height + 1 : 0) + secondLine.height + 4

        Item {
            id: firstLine
            width: parent.width
            height: 22

            Text {
                id: titleText
                objectName: "tileTitle"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - marks.width - time.width - 8)
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: AppTheme.surfaceForeground
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Row {
                id: marks
                anchors.left: titleText.right
                anchors.leftMargin: width > 0 ? 4 : 0
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                // Marks are built only when shown: most rows have neither.
                Loader {
                    active: tile.pinned
                    visible: active
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: AppIcon {
                        objectName: "pinMark"
                        width: 14
                        height: 14
                        name: "push_pin"
                        // Dimmed by its colour, not by opacity, as EmptyState's icon is.
                        color: Qt.alpha(ChatColors.accentBlue, 0.7)
                    }
                }
                Loader {
                    active: tile.muted
                    visible: active
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: AppIcon {
                        objectName: "muteMark"
                        width: 16
                        height: 16
                        name: "notifications_off"
                        color: ChatColors.secondaryText
                    }
                }
            }
            Text {
                id: time
                objectName: "tileTime"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: tile.timeText
                textFormat: Text.PlainText
                color: ChatColors.secondaryText
                font.pixelSize: 13
            }
        }

        Text {
            id: presence
            objectName: "tilePresence"
            anchors.top: firstLine.bottom
            anchors.topMargin: 1
            width: parent.width
            visible: tile._presenceShown
            text: tile.presenceText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: tile.presenceOnline ? ChatColors.online : ChatColors.secondaryText
            font.pixelSize: 12
            font.weight: Font.Medium
        }

        Item {
            id: secondLine
            anchors.top: tile._presenceShown ? presence.bottom : firstLine.bottom
            anchors.topMargin: 4
            width: parent.width
            height: 20

            readonly property bool _showDraft: !tile.typing && tile._draft.length > 0

            Text {
                id: draftLabel
                objectName: "tileDraftLabel"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                visible: secondLine._showDraft
                text: "[草稿] "
                textFormat: Text.PlainText
                color: AppTheme.primary
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Text {
                id: line
                objectName: "tileLine"
                // Past the label while it shows. The label keeps its own width: a width bound to a
                // text's implicit width and cut to 0 while hidden is a binding loop on every change.
                anchors.left: parent.left
                anchors.leftMargin: secondLine._showDraft ? draftLabel.implicitWidth : 0
                anchors.right: badge.visible ? badge.left : parent.right
                anchors.rightMargin: badge.visible ? 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 14
                textFormat: Text.PlainText
                text: tile.typing ? (tile.typingText.length > 0 ? tile.typingText : "正在输入...")
                    : secondLine._showDraft ? tile._draft : tile.previewText
                color: tile.typing ? AppTheme.primary : ChatColors.secondaryText
                font.italic: tile.typing
            }

            Rectangle {
                id: badge
                objectName: "unreadBadge"
                visible: tile.notificationsOn && tile.unreadCount > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 20
                width: Math.max(20, badgeText.implicitWidth + 12)
                radius: 10
                color: tile.muted ? ChatColors.grey : ChatColors.accentBlue
                Text {
                    id: badgeText
                    objectName: "unreadBadgeText"
                    anchors.centerIn: parent
                    text: tile.unreadCount > 99 ? "99+" : String(tile.unreadCount)
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
