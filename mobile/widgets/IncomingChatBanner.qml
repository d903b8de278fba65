import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// The in-app notices of new messages, newest first, one row each; no space at all without notices.
// The host binds `notices` to the state object's notice model and forwards `dismiss` to its
// dismissIncomingNotice; a tap on a row dismisses that notice and then asks to `open` its conversation.
Elevated {
    id: banner
    // A list model with the roles messageId, conversationId, title and preview, newest first.
    property var notices: null

    signal dismiss(string messageId)
    signal open(string conversationId)

    readonly property int count: notices ? notices.count : 0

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
            model: banner.notices

            delegate: Item {
                id: row
                required property string messageId
                required property string conversationId
                required property string title
                required property string preview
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
                        const id = row.messageId
                        const chat = row.conversationId
                        host.dismiss(id)
                        host.open(chat)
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
                        text: row.title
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
                        text: row.preview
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
                    onClicked: banner.dismiss(row.messageId)
                }
            }
        }
    }
}
