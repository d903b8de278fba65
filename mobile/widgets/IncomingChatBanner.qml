import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// The in-app notices of new messages, newest first, one row per conversation; no space at all without
// notices. The host binds `notices` to the state object's notices and forwards `dismiss` to its
// dismissIncomingNotice; a tap on a row dismisses its notices and then asks to `open` its conversation.
Elevated {
    id: banner
    // [{ messageId, conversationId, title, preview }], newest first.
    property var notices: []

    signal dismiss(string messageId)
    signal open(string conversationId)

    // One row per conversation, in the order of its newest notice: a burst of messages in one
    // conversation shows as one row (the newest), and closing or opening that row takes all of them.
    readonly property var noticeRows: {
        const out = []
        const byChat = {}
        for (const n of (notices || [])) {
            const known = byChat[n.conversationId]
            if (known !== undefined) {
                out[known].messageIds.push(n.messageId)
                continue
            }
            byChat[n.conversationId] = out.length
            out.push({ messageId: n.messageId, conversationId: n.conversationId, title: n.title,
                       preview: n.preview, messageIds: [n.messageId] })
        }
        return out
    }
    readonly property int count: noticeRows.length

    function _dismissRow(row) {
        for (const id of row.messageIds)
            dismiss(id)
    }

    visible: count > 0
    implicitWidth: 360
    implicitHeight: visible ? rows.implicitHeight + 8 : 0
    height: implicitHeight
    elevation: 2
    radius: 10
    color: ChatColors.raisedSurface

    Column {
        id: rows
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 4

        Repeater {
            model: banner.noticeRows

            delegate: Item {
                id: row
                required property var modelData
                required property int index
                objectName: "noticeRow" + index
                width: rows.width
                height: 52

                HoverHandler {
                    id: rowHover
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    radius: 8
                    color: AppTheme.hoverOverlay
                    visible: rowHover.hovered
                }
                TapHandler {
                    onTapped: {
                        // Dismissing removes this row, so everything is read before.
                        const host = banner
                        const notice = row.modelData
                        host._dismissRow(notice)
                        host.open(notice.conversationId)
                    }
                }

                AppIcon {
                    id: bubbleIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    name: "chat_bubble"
                    color: AppTheme.primary
                }
                Column {
                    anchors.left: bubbleIcon.right
                    anchors.leftMargin: 12
                    anchors.right: closeButton.left
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "noticeTitle"
                        width: parent.width
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: AppTheme.surfaceForeground
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "noticePreview"
                        width: parent.width
                        text: row.modelData.preview
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: ChatColors.secondaryText
                        font.pixelSize: 12
                    }
                }
                ToolButton {
                    id: closeButton
                    objectName: "noticeClose"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 34
                    implicitHeight: 34
                    padding: 0
                    ToolTip.visible: hovered
                    ToolTip.text: "关闭"
                    ToolTip.delay: 500
                    contentItem: Item {
                        AppIcon {
                            anchors.centerIn: parent
                            width: 18
                            height: 18
                            name: "close"
                            color: ChatColors.secondaryText
                        }
                    }
                    onClicked: banner._dismissRow(row.modelData)
                }
            }
        }
    }
}
