import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// One post of the moments feed, drawn from the roles of MomentsFeedModel; it keeps no state.
Item {
    id: card
    required property string postId
    required property bool hasAuthor
    required property string authorName
    required property string initials
    required property color avatarColor
    required property string avatar
    required property string content
    required property string location
    required property var images
    required property string timeText
    required property bool liked
    required property string likesText
    required property var comments
    required property bool own

    signal likeClicked()
    signal commentClicked()
    signal replyClicked(string authorId)
    signal commentHeld(string commentId)
    signal deleteClicked()
    // A thumbnail was tapped; `source` is the picture's address or file path, empty for a grey box.
    signal imageClicked(string source)

    objectName: "momentCard_" + postId
    // A post whose author the directory does not know draws nothing.
    implicitHeight: hasAuthor ? body.implicitHeight + 32 : 0
    visible: hasAuthor

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(680, parent.width - 32)
        height: parent.height

        RowLayout {
            id: body
            anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 16 }
            spacing: 12

            UserAvatar {
                Layout.alignment: Qt.AlignTop
                size: 44
                initials: card.initials
                color: card.avatarColor
                avatar: card.avatar
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                Label {
                    text: card.authorName
                    textFormat: Text.PlainText
                    font.bold: true
                    color: AppTheme.primary
                }
                Label {
                    visible: card.content.length > 0
                    Layout.fillWidth: true
                    text: card.content
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 15
                    lineHeight: 1.4
                    color: AppTheme.surfaceForeground
                }
                Label {
                    visible: card.location.length > 0
                    text: card.location
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: AppTheme.secondaryText
                }
                Flow {
                    visible: card.images.length > 0
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: card.images
                        delegate: Rectangle {
                            required property string modelData
                            required property int index
                            objectName: "momentImage_" + index
                            width: 120
                            height: 120
                            radius: 6
                            color: AppTheme.isDark ? "#3A3A3C" : "#E5E5EA"
                            clip: true
                            Image {
                                anchors.fill: parent
                                visible: modelData.length > 0
                                source: modelData.length === 0 ? ""
                                      : (modelData.startsWith("http://") || modelData.startsWith("https://")
                                         ? modelData : "file:" + modelData)
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                sourceSize.width: 240
                                sourceSize.height: 240
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: modelData.length > 0
                                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: card.imageClicked(modelData)
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        text: card.timeText
                        font.pixelSize: 12
                        color: AppTheme.secondaryText
                    }
                    Item { Layout.fillWidth: true }
                    ToolButton {
                        objectName: "likeButton"
                        text: card.liked ? "❤ 已赞" : "♡ 赞"
                        Material.foreground: card.liked ? "#FA5151" : AppTheme.secondaryText
                        onClicked: card.likeClicked()
                    }
                    ToolButton {
                        objectName: "commentButton"
                        text: "💬 评论"
                        Material.foreground: AppTheme.secondaryText
                        onClicked: card.commentClicked()
                    }
                    IconButton {
                        objectName: "deleteButton"
                        visible: card.own
                        iconName: "delete"
                        iconColor: AppTheme.secondaryText
                        tooltip: "删除"
                        onClicked: card.deleteClicked()
                    }
                }
                Rectangle {
                    visible: card.likesText.length > 0 || card.comments.length > 0
                    Layout.fillWidth: true
                    implicitHeight: box.implicitHeight + 16
                    radius: 6
                    color: AppTheme.isDark ? "#2C2C2E" : "#F3F3F5"
                    Column {
                        id: box
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                        spacing: 4
                        Label {
                            visible: card.likesText.length > 0
                            width: parent.width
                            text: card.likesText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: AppTheme.primary
                        }
                        Repeater {
                            model: card.comments
                            delegate: Item {
                                id: line
                                required property var modelData
                                objectName: "commentLine_" + modelData.commentId
                                width: box.width
                                implicitHeight: lineText.implicitHeight
                                // One text that wraps as a whole: the names are never cut.
                                Text {
                                    id: lineText
                                    objectName: "commentText"
                                    width: parent.width
                                    wrapMode: Text.Wrap
                                    textFormat: Text.RichText
                                    font.pixelSize: 13
                                    lineHeight: 1.35
                                    color: AppTheme.surfaceForeground
                                    text: TextRuns.richText([
                                        { text: line.modelData.authorName, color: AppTheme.primary, weight: 600 },
                                        { text: line.modelData.isReply ? " 回复 " + line.modelData.replyName : "" },
                                        { text: "：" + line.modelData.content }
                                    ])
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: card.replyClicked(line.modelData.authorId)
                                    onPressAndHold: if (line.modelData.deletable) card.commentHeld(line.modelData.commentId)
                                }
                            }
                        }
                    }
                }
            }
        }
        ThinDivider {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        }
    }
}
