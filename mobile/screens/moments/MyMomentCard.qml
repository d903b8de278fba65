import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// One post of the own moments page, from the roles of MyMomentListModel. The comment input and its
// reply target are the card's own state: they live as long as the card's place in the list.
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
    required property var pictures
    required property int columns
    required property string timeText
    required property bool liked
    required property string likeLine
    required property var comments
    required property bool own
    // The page's MyMomentsModel.
    required property QtObject feed

    property bool inputOpen: false
    property string replyToUserId: ""
    property string replyToName: ""

    signal pictureTapped(string source)
    signal commentHeld(string commentId)

    function startReply(authorId) {
        replyToUserId = authorId
        replyToName = feed.replyName(authorId)
        inputOpen = true
    }
    function clearReply() {
        replyToUserId = ""
        replyToName = ""
    }

    objectName: "myMomentCard_" + postId
    implicitHeight: hasAuthor ? body.implicitHeight + 28 : 0
    visible: hasAuthor

    Connections {
        target: card.feed
        function onSent(postId) {
            if (postId !== card.postId)
                return
            commentField.text = ""
            card.inputOpen = false
            card.clearReply()
        }
    }

    RowLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 14; leftMargin: 16; rightMargin: 16 }
        spacing: 12

        UserAvatar {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            size: 44
            initials: card.initials
            color: card.avatarColor
            avatar: card.avatar
        }

        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 6

            Label {
                text: card.authorName
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: AppTheme.primary
            }
            Label {
                objectName: "momentContent"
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
            // At most nine square cells in 1, 2 or 3 columns; the grid does not scroll by itself.
            Grid {
                id: grid
                objectName: "momentGrid"
                visible: card.pictures.length > 0
                Layout.fillWidth: true
                columns: card.columns
                spacing: 4
                readonly property real cell: Math.floor((column.width - spacing * (columns - 1)) / Math.max(columns, 1))
                Repeater {
                    model: card.pictures
                    delegate: Rectangle {
                        id: cell
                        required property string modelData
                        objectName: "gridPicture"
                        width: grid.cell
                        height: grid.cell
                        radius: 6
                        clip: true
                        color: AppTheme.isDark ? "#3A3A3C" : "#E5E5EA"
                        readonly property bool remote: modelData.startsWith("http://") || modelData.startsWith("https://")
                        readonly property bool broken: modelData === "broken:" || picture.status === Image.Error
                        Image {
                            id: picture
                            anchors.fill: parent
                            visible: status === Image.Ready
                            source: cell.modelData.length === 0 || cell.modelData === "broken:" ? ""
                                  : (cell.remote ? cell.modelData : "file:" + cell.modelData)
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            sourceSize.width: 360
                            sourceSize.height: 360
                        }
                        AppIcon {
                            anchors.centerIn: parent
                            visible: picture.status !== Image.Ready
                            width: 28
                            height: 28
                            name: cell.broken ? "broken_image" : "image"
                            color: AppTheme.secondaryText
                        }
                        TapHandler {
                            enabled: cell.modelData.length > 0
                            onTapped: card.pictureTapped(cell.modelData)
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "momentTime"
                    text: card.timeText
                    font.pixelSize: 12
                    color: AppTheme.secondaryText
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    objectName: "deleteButton"
                    visible: card.own
                    implicitWidth: 32
                    implicitHeight: 32
                    iconName: "delete"
                    iconColor: AppTheme.secondaryText
                    tooltip: "删除"
                    onClicked: card.feed.deletePost(card.postId)
                }
            }
            RowLayout {
                spacing: 16
                TextButton {
                    objectName: "likeButton"
                    text: card.liked ? "❤ 已赞" : "♡ 赞"
                    textColor: card.liked ? "#FA5151" : AppTheme.secondaryText
                    onClicked: card.feed.toggleLike(card.postId)
                }
                TextButton {
                    objectName: "commentButton"
                    text: "💬 评论"
                    textColor: AppTheme.secondaryText
                    onClicked: {
                        card.inputOpen = !card.inputOpen
                        if (!card.inputOpen)
                            card.clearReply()
                    }
                }
            }
            Rectangle {
                visible: card.likeLine.length > 0 || card.comments.length > 0
                Layout.fillWidth: true
                implicitHeight: box.implicitHeight + 16
                radius: 6
                color: AppTheme.isDark ? "#2C2C2E" : "#F3F3F5"
                Column {
                    id: box
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                    spacing: 4
                    Label {
                        objectName: "likeLine"
                        visible: card.likeLine.length > 0
                        width: parent.width
                        text: card.likeLine
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        font.weight: Font.Medium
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
                                color: AppTheme.isDark ? "#B3FFFFFF" : "#DE000000"
                                text: TextRuns.richText([
                                    { text: line.modelData.label, color: AppTheme.primary, weight: 500 },
                                    { text: line.modelData.content }
                                ])
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: card.startReply(line.modelData.authorId)
                                onPressAndHold: if (line.modelData.deletable) card.commentHeld(line.modelData.commentId)
                            }
                        }
                    }
                }
            }
            RowLayout {
                objectName: "commentInput"
                visible: card.inputOpen
                Layout.fillWidth: true
                spacing: 6
                LineInput {
                    id: commentField
                    objectName: "commentField"
                    Layout.fillWidth: true
                    placeholderText: card.replyToUserId.length > 0 ? "回复 " + card.replyToName : "写评论..."
                    font.pixelSize: 14
                    selectByMouse: true
                    onAccepted: card.feed.sendComment(card.postId, text, card.replyToUserId)
                }
                TextButton {
                    objectName: "commentSend"
                    text: "发送"
                    onClicked: card.feed.sendComment(card.postId, commentField.text, card.replyToUserId)
                }
            }
        }
    }
    ThinDivider {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }
}
