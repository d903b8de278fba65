import QtQuick
import Tavro.Mobile

// One message of a conversation: the bubble of its type (text with an optional quote, location card,
// picture, voice note, file, sticker) or the red packet card. The host gives the message's values
// from its list model; the bubble keeps no state of its own.
Item {
    id: bubble
    property string messageId
    // A MessageKind.
    property int type: MessageKind.Text
    property string content
    property bool outgoing: false
    property date createdAt
    // Empty when the message has none.
    property string fileName
    // Bytes (seconds for a voice note); negative when absent.
    property real fileSize: -1
    // The quote's label; empty when the message quotes nothing.
    property string replyLabel
    // The group read label ("3/5", "已读 2", "未读"); empty for none.
    property string readLabel
    // Red packet card state.
    property string redPacketLabel: "查看红包"
    property bool redPacketFaded: false
    property string senderName
    // Only for incoming messages of a group.
    property bool showSender: false
    // The width the bubble's limit is a share of: the width its list really has, or the width a view
    // lays its bubbles out for.
    property real screenWidth: width
    // Taps that the host handles; without them the matching area is inert.
    property bool senderTappable: false
    property bool replyTappable: false
    property bool redPacketTappable: false
    // A host without a navigator above the bubble (the desktop thread) opens the viewer itself.
    property bool pictureTappable: false

    signal senderTapped()
    signal replyTapped()
    signal redPacketTapped()
    signal pictureTapped(string source)
    // A long press or a right click on the bubble: the host's message menu.
    signal menuRequested()

    readonly property bool isRedPacket: type === MessageKind.RedPacket
    readonly property bool isPicture: type === MessageKind.Image || type === MessageKind.Sticker
    readonly property real maxBoxWidth: Math.max(120, screenWidth * 0.72)
    readonly property real maxContentWidth: maxBoxWidth - (isPicture ? 0 : 24)
    readonly property bool senderShown: showSender && !outgoing && senderName.length > 0

    // Outlives the item, so a late answer can tell that the bubble is gone.
    readonly property var _guard: ({ alive: true })
    Component.onDestruction: _guard.alive = false

    implicitWidth: screenWidth
    implicitHeight: isRedPacket ? redPacket.height + 8 : column.height + 6

    // The nearest page or pane that shows snack bars (showSnack(text, duration, actionText, action)).
    function _snack(text, duration, actionText, action) {
        for (let it = bubble.parent; it; it = it.parent) {
            if (typeof it.showSnack === "function") {
                it.showSnack(text, duration, actionText, action)
                return
            }
        }
    }

    function _openFile() {
        const value = bubble.content.trim()
        if (value.length === 0) {
            _snack("文件无法打开", 4000)
            return
        }
        const remote = Device.isRemoteMedia(value)
        const guard = bubble._guard
        // Local paths from messages are only opened when the client trusts them (picked or written by
        // itself); the launcher decides, so no file is probed here.
        Device.openWithSystemApp(value).then(function (opened) {
            if (opened || !guard.alive)
                return
            if (remote) {
                const address = Device.mediaUrl(value)
                bubble._snack("无法打开文件", 0, "复制链接", function () {
                    Clipboard.setText(address)
                    if (guard.alive)
                        bubble._snack("已复制链接", 4000)
                })
            } else {
                bubble._snack("文件无法打开", 4000)
            }
        })
    }

    function _openLocation(place) {
        const guard = bubble._guard
        Device.openLocationInMaps(place.latitude, place.longitude, place.title).then(function (error) {
            if (error && guard.alive)
                bubble._snack(String(error), 4000)
        })
    }

    // ---- ordinary bubbles ----
    Column {
        id: column
        visible: !bubble.isRedPacket
        x: bubble.outgoing ? bubble.width - width - 6 : 6
        y: 3
        spacing: 3

        Text {
            id: sender
            objectName: "senderName"
            visible: bubble.senderShown
            x: bubble.outgoing ? column.width - width : 0
            width: Math.min(implicitWidth, bubble.maxBoxWidth)
            text: bubble.senderName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: ChatColors.grey
            font.pixelSize: 12
            TapHandler {
                enabled: bubble.senderTappable
                onTapped: bubble.senderTapped()
            }
        }

        Rectangle {
            id: box
            objectName: "bubbleBox"
            x: bubble.outgoing ? column.width - width : 0
            readonly property real pad: bubble.isPicture ? 0 : 12
            width: inner.width + 2 * pad
            height: inner.height + (bubble.isPicture ? 0 : 16)
            radius: 4
            color: bubble.isPicture ? "transparent" : (bubble.outgoing ? ChatColors.bubbleOutgoing : ChatColors.bubbleIncoming)

            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: bubble.menuRequested()
            }
            TapHandler {
                onLongPressed: bubble.menuRequested()
            }

            Column {
                id: inner
                x: box.pad
                y: bubble.isPicture ? 0 : 8
                spacing: 4

                Loader {
                    active: bubble.replyLabel.length > 0
                    visible: active
                    sourceComponent: replyStrip
                }
                Loader {
                    id: contentLoader
                    sourceComponent: {
                        switch (bubble.type) {
                        case MessageKind.Image: return imageContent
                        case MessageKind.Voice: return voiceContent
                        case MessageKind.File: return fileContent
                        case MessageKind.Sticker: return stickerContent
                        case MessageKind.RedPacket: return null
                        default: return ChatFormat.location(bubble.content).title !== undefined ? locationContent : textContent
                        }
                    }
                }
            }
        }

        Text {
            objectName: "readLabel"
            visible: bubble.outgoing && bubble.readLabel.length > 0
            x: column.width - width
            text: bubble.readLabel
            textFormat: Text.PlainText
            color: ChatColors.grey
            font.pixelSize: 11
        }
    }

    Component {
        id: replyStrip
        Rectangle {
            objectName: "replyStrip"
            width: Math.min(replyText.implicitWidth + 19, bubble.maxContentWidth)
            height: replyText.height + 12
            radius: 8
            color: bubble.outgoing ? ChatColors.quoteBackgroundOutgoing : ChatColors.quoteBackground
            Rectangle {
                x: 0
                width: 3
                height: parent.height
                radius: 1.5
                color: AppTheme.primary
            }
            Text {
                id: replyText
                objectName: "replyLabel"
                x: 11
                y: 6
                width: parent.width - 19
                text: bubble.replyLabel
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: bubble.outgoing ? ChatColors.quoteTextOutgoing : ChatColors.grey
                font.pixelSize: 12
            }
            TapHandler {
                enabled: bubble.replyTappable
                onTapped: bubble.replyTapped()
            }
        }
    }

    Component {
        id: textContent
        Text {
            objectName: "messageText"
            width: Math.min(implicitWidth, bubble.maxContentWidth)
            text: bubble.content
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ChatColors.bubbleText
            font.pixelSize: 16
            // 1.35 times the font size. A proportional line height would multiply the CJK font's own
            // line spacing, which is already about 1.45 em, and read as double spacing.
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.round(font.pixelSize * 1.35)
        }
    }

    Component {
        id: stickerContent
        Text {
            objectName: "stickerText"
            text: bubble.content
            textFormat: Text.PlainText
            font.pixelSize: 40
        }
    }

    Component {
        id: locationContent
        Rectangle {
            id: card
            objectName: "locationCard"
            readonly property var place: ChatFormat.location(bubble.content)
            width: Math.min(Math.max(180, placeColumn.implicitWidth + 40 + 10 + 20), bubble.maxContentWidth)
            height: Math.max(40, placeColumn.implicitHeight) + 20
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: ChatColors.divider

            Rectangle {
                id: pinTile
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                radius: 8
                color: Qt.rgba(0.2, 0.565, 0.925, 0.15)
                AppIcon {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    name: "location_on"
                    color: ChatColors.accentBlue
                }
            }
            Column {
                id: placeColumn
                anchors.left: pinTile.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: card.width - 70
                spacing: 2
                Text {
                    objectName: "locationTitle"
                    width: parent.width
                    text: card.place.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: ChatColors.bubbleText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "locationCoord"
                    text: card.place.coord
                    textFormat: Text.PlainText
                    color: ChatColors.grey
                    font.pixelSize: 12
                }
                Text {
                    text: "点击打开地图"
                    textFormat: Text.PlainText
                    color: ChatColors.accentBlue
                    font.pixelSize: 11
                }
            }
            TapHandler {
                onTapped: bubble._openLocation(card.place)
            }
        }
    }

    Component {
        id: imageContent
        Item {
            id: pictureView
            objectName: "pictureContent"
            readonly property bool failed: bubble.content.length === 0 || picture.status === Image.Error
                || picture.source.toString().length === 0
            width: 220
            height: failed ? 160 : 220

            RoundedClip {
                anchors.fill: parent
                radius: 12
                visible: !pictureView.failed
                Rectangle {
                    anchors.fill: parent
                    color: ChatColors.quoteBackground
                    visible: picture.status !== Image.Ready
                }
                Image {
                    id: picture
                    objectName: "pictureImage"
                    anchors.fill: parent
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    sourceSize: Qt.size(440, 440)
                    source: bubble.content.length === 0 ? ""
                        : Device.isRemoteMedia(bubble.content) ? Device.mediaUrl(bubble.content)
                        : Device.localFileUrl(bubble.content)
                }
            }
            Rectangle {
                objectName: "picturePlaceholder"
                visible: pictureView.failed
                anchors.fill: parent
                radius: 12
                color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.15)
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 24
                    spacing: 6
                    AppIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 48
                        height: 48
                        name: "image"
                        color: AppTheme.primary
                    }
                    Text {
                        objectName: "pictureCaption"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: ChatFormat.pictureCaption(bubble.content)
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: ChatColors.bubbleText
                        font.pixelSize: 12
                    }
                }
            }
            TapHandler {
                onTapped: {
                    if (bubble.pictureTappable)
                        bubble.pictureTapped(bubble.content)
                    else
                        ImageViewer.openImageViewer(bubble, bubble.content)
                }
            }
        }
    }

    Component {
        id: voiceContent
        VoiceBubble {
            messageId: bubble.messageId
            content: bubble.content
            seconds: bubble.fileSize
            width: Math.max(implicitWidth, Math.min(60 + Math.max(0, Math.min(60, bubble.fileSize)) * 2, bubble.maxContentWidth))
        }
    }

    Component {
        id: fileContent
        Item {
            objectName: "fileContent"
            width: Math.min(fileTile.width + 10 + nameColumn.width, bubble.maxContentWidth)
            height: Math.max(44, nameColumn.height)

            Rectangle {
                id: fileTile
                width: 44
                height: 44
                radius: 6
                anchors.verticalCenter: parent.verticalCenter
                color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.15)
                AppIcon {
                    anchors.centerIn: parent
                    width: 26
                    height: 26
                    name: "insert_drive_file"
                    color: AppTheme.primary
                }
            }
            Column {
                id: nameColumn
                anchors.left: fileTile.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(200, Math.max(nameText.implicitWidth, sizeText.implicitWidth))
                spacing: 2
                Text {
                    id: nameText
                    objectName: "fileName"
                    width: parent.width
                    text: ChatFormat.fileDisplayName(bubble.fileName, bubble.content)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: ChatColors.bubbleText
                    font.pixelSize: 15
                }
                Text {
                    id: sizeText
                    objectName: "fileSize"
                    visible: bubble.fileSize >= 0
                    text: ChatFormat.fileSize(bubble.fileSize)
                    textFormat: Text.PlainText
                    color: ChatColors.grey
                    font.pixelSize: 12
                }
            }
            TapHandler {
                onTapped: bubble._openFile()
            }
        }
    }

    // ---- red packet card ----
    // Built only for red packet messages: most rows never need the card and its painting.
    Loader {
        id: redPacket
        active: bubble.isRedPacket
        visible: active
        width: 240
        height: item ? item.height : 0
        x: bubble.outgoing ? bubble.width - width - 8 : 8
        y: 4
        sourceComponent: redPacketCard
    }

    Component {
        id: redPacketCard
        Item {
            objectName: "redPacketCard"
            width: 240
            height: cardBody.height

            // A soft red glow under the card.
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                anchors.topMargin: 1
                radius: 15
                color: Qt.rgba(0.91, 0.36, 0.3, 0.10)
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -1
                anchors.topMargin: 2
                radius: 13
                color: Qt.rgba(0.91, 0.36, 0.3, 0.16)
            }

            Canvas {
                id: cardPaint
                anchors.fill: parent
                renderTarget: Canvas.Image
                readonly property bool faded: bubble.redPacketFaded
                readonly property bool dark: AppTheme.isDark
                onFadedChanged: requestPaint()
                onDarkChanged: requestPaint()
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const w = width, h = height, r = 12
                    ctx.beginPath()
                    ctx.moveTo(r, 0)
                    ctx.arcTo(w, 0, w, h, r)
                    ctx.arcTo(w, h, 0, h, r)
                    ctx.arcTo(0, h, 0, 0, r)
                    ctx.arcTo(0, 0, w, 0, r)
                    ctx.closePath()
                    const g = ctx.createLinearGradient(0, 0, w, h)
                    g.addColorStop(0, faded ? "#F0A080" : "#E85D4C")
                    g.addColorStop(1, faded ? "#E08060" : "#D4382A")
                    ctx.fillStyle = g
                    ctx.fill()
                    ctx.save()
                    ctx.clip()
                    ctx.fillStyle = dark ? Qt.rgba(0, 0, 0, 0.16) : Qt.rgba(1, 1, 1, 0.16)
                    ctx.fillRect(0, h - strip.height, w, strip.height)
                    ctx.restore()
                }
            }

            Column {
                id: cardBody
                width: parent.width

                Item {
                    width: parent.width
                    height: upper.height + 24
                    Column {
                        id: upper
                        x: 14
                        y: 12
                        width: parent.width - 28
                        spacing: 6
                        Text {
                            objectName: "redPacketSender"
                            visible: bubble.showSender && bubble.senderName.length > 0
                            width: parent.width
                            text: bubble.senderName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Qt.rgba(1, 1, 1, 0.7)
                            font.pixelSize: 12
                        }
                        Row {
                            width: parent.width
                            spacing: 10
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 28
                                height: 28
                                name: "card_giftcard"
                                color: "#F5D76E"
                            }
                            Text {
                                objectName: "redPacketText"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 38
                                text: bubble.content
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: "white"
                                font.pixelSize: 15
                                font.weight: Font.Medium
                            }
                        }
                    }
                }
                Item {
                    id: strip
                    width: parent.width
                    height: 30
                    Text {
                        objectName: "redPacketLabel"
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: bubble.redPacketLabel
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.9)
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "redPacketTime"
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: bubble.isRedPacket ? ChatFormat.clock(bubble.createdAt) : ""
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.75)
                        font.pixelSize: 11
                    }
                }
            }

            TapHandler {
                enabled: bubble.redPacketTappable
                onTapped: bubble.redPacketTapped()
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: bubble.menuRequested()
            }
            TapHandler {
                onLongPressed: bubble.menuRequested()
            }
        }
    }
}
