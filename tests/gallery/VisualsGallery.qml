import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

// The conversation views in their states, for screenshots:
//   scripts/screenshot tests/gallery/VisualsGallery.qml /tmp/visuals.png [--dark] [--set picture=/path.png]
ApplicationWindow {
    id: window
    property bool dark: false
    // A local picture shown in the picture bubble and an avatar.
    property string picture: ""
    // "end" scrolls the message area to its last rows.
    property string scene: ""

    width: 1400
    height: 900
    visible: true
    title: "TAVRO"
    color: AppTheme.pageBackground
    onDarkChanged: AppTheme.isDark = dark
    Material.theme: AppTheme.current.materialTheme
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppTheme.surfaceForeground

    // ---- conversation list column ----
    Rectangle {
        id: listColumn
        width: 340
        height: parent.height
        color: AppTheme.pageBackground

        Column {
            anchors.fill: parent

            Item {
                width: parent.width
                height: 56
                SearchField {
                    anchors.fill: parent
                    anchors.margins: 10
                    hint: "搜索"
                }
            }

            Repeater {
                model: [
                    { title: "产品讨论群", initials: "产品", color: "#7E57C2", group: true, pinned: true, time: "10:24",
                      preview: "小王: 下午三点开会，记得带上周的数据", unread: 3 },
                    { title: "张小明", initials: "张", color: "#E57373", online: true, presence: "在线", presenceOnline: true,
                      time: "09:58", preview: "你: 好的，明天见 👋", unread: 0 },
                    { title: "李华", initials: "李", color: "#4DB6AC", typing: true, time: "09:40",
                      preview: "那份文件我发你邮箱了", presence: "3分钟前在线", unread: 1 },
                    { title: "设计组", initials: "设计", color: "#FFB74D", group: true, muted: true, time: "昨天",
                      preview: "📷 图片", unread: 128 },
                    { title: "王芳", initials: "王", color: "#64B5F6", draft: "  周末一起去爬山吗  ", time: "周二",
                      preview: "🎤 语音消息", unread: 0 },
                    { title: "一个名字非常非常长的会话标题用来测试省略号的效果", initials: "一", color: "#A1887F",
                      time: "06/03", preview: "📎 2026年度预算(终版).xlsx", unread: 12 },
                    { title: "陈静", initials: "陈", color: "#81C784", time: "", preview: "暂无消息", unread: 0 }
                ]
                delegate: Column {
                    required property var modelData
                    required property int index
                    width: listColumn.width
                    Rectangle {
                        width: parent.width
                        height: tile.height
                        color: index === 1 ? Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.12) : "transparent"
                        ChatListTile {
                            id: tile
                            width: parent.width
                            title: modelData.title
                            initials: modelData.initials
                            avatarColor: modelData.color
                            isGroup: modelData.group === true
                            online: modelData.online === true
                            presenceText: modelData.presence || ""
                            presenceOnline: modelData.presenceOnline === true
                            pinned: modelData.pinned === true
                            muted: modelData.muted === true
                            typing: modelData.typing === true
                            draft: modelData.draft || ""
                            timeText: modelData.time
                            previewText: modelData.preview
                            unreadCount: modelData.unread
                        }
                    }
                    Rectangle {
                        x: 76
                        width: parent.width - 76
                        height: 1
                        color: ChatColors.divider
                    }
                }
            }
        }
    }
    Rectangle {
        x: listColumn.width
        width: 1
        height: parent.height
        color: ChatColors.divider
    }

    // ---- message area ----
    Rectangle {
        id: area
        x: listColumn.width + 1
        width: 650
        height: parent.height
        color: ChatColors.messageArea
        clip: true

        Flickable {
            id: flick
            anchors.fill: parent
            contentY: window.scene === "end" ? Math.max(0, contentHeight - height) : 0
            contentHeight: bubbles.height + 16
            Column {
                id: bubbles
                width: area.width
                topPadding: 8

                DateSeparator { width: parent.width; text: "2026年6月15日 08:07" }
                Row {
                    width: parent.width
                    Item { width: 48; height: 42; UserAvatar { x: 8; y: 2; size: 40; radius: 4; initials: "张"; color: "#E57373"; avatar: window.picture } }
                    MessageBubble {
                        width: parent.width - 48
                        screenWidth: 640
                        content: "早上好！今天的会议改到下午三点了，记得把上周的数据带上 😀"
                        senderName: "张小明"
                        showSender: true
                    }
                }
                MessageBubble {
                    width: parent.width; screenWidth: 640; outgoing: true
                    content: "收到，我这就准备"
                    replyLabel: "早上好！今天的会议改到下午三点了，记得把上周的数据带上 😀"
                    readLabel: "3/5"
                }
                DateSeparator { width: parent.width; text: "昨天 23:59" }
                Row {
                    width: parent.width
                    Item { width: 48; height: 42; UserAvatar { x: 8; y: 2; size: 40; radius: 4; initials: "李"; color: "#4DB6AC" } }
                    MessageBubble {
                        width: parent.width - 48; screenWidth: 640
                        type: 2; messageId: "v1"; content: "/uploads/voice/a.m4a"; fileSize: 12
                    }
                }
                MessageBubble {
                    width: parent.width; screenWidth: 640; outgoing: true
                    type: 2; messageId: "v2"; content: "C:\\voice\\local.m4a"; fileSize: 47; readLabel: "已读 2"
                }
                Row {
                    width: parent.width
                    Item { width: 48; height: 42; UserAvatar { x: 8; y: 2; size: 40; radius: 4; initials: "李"; color: "#4DB6AC" } }
                    MessageBubble {
                        width: parent.width - 48; screenWidth: 640
                        type: 3; content: "/uploads/files/budget.xlsx"; fileName: "2026年度预算(终版).xlsx"; fileSize: 1536000
                    }
                }
                MessageBubble {
                    width: parent.width; screenWidth: 640; outgoing: true
                    type: 1; content: window.picture.length > 0 ? window.picture : "C:\\Users\\me\\Pictures\\holiday.png"
                    readLabel: "未读"
                }
                MessageBubble {
                    width: parent.width; screenWidth: 640
                    type: 1; content: "D:\\photos\\missing.jpg"
                }
                MessageBubble {
                    width: parent.width; screenWidth: 640; outgoing: true
                    type: 4; content: "🎉"
                }
                DateSeparator { width: parent.width; text: "10:24" }
                Row {
                    width: parent.width
                    Item { width: 48; height: 42; UserAvatar { x: 8; y: 2; size: 40; radius: 4; initials: "王"; color: "#64B5F6" } }
                    MessageBubble {
                        width: parent.width - 48; screenWidth: 640
                        content: "📍 望京SOHO T1 39.996794,116.480881"
                    }
                }
                Row {
                    width: parent.width
                    Item { width: 48; height: 42; UserAvatar { x: 8; y: 2; size: 40; radius: 4; initials: "王"; color: "#64B5F6" } }
                    MessageBubble {
                        width: parent.width - 48; screenWidth: 640
                        type: 5; content: "恭喜发财，大吉大利"; senderName: "王芳"; showSender: true
                        createdAt: new Date(2026, 5, 17, 10, 24)
                    }
                }
                MessageBubble {
                    width: parent.width; screenWidth: 640; outgoing: true
                    type: 5; content: "新年快乐"; redPacketLabel: "红包已领完"; redPacketFaded: true
                    createdAt: new Date(2026, 5, 17, 10, 26)
                }
                TypingIndicator { }
            }
        }

        NewMessageHint {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            count: 7
            up: true
        }
        NewMessageHint {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            count: 120
        }
    }

    // ---- banner, empty state, emoji panel ----
    Item {
        x: area.x + area.width + 16
        width: window.width - x - 16
        height: parent.height

        IncomingChatBanner {
            id: banner
            y: 16
            width: parent.width
            notices: ListModel {
                ListElement { messageId: "n1"; conversationId: "c1"; title: "产品讨论群"; preview: "小王: 下午三点开会" }
                ListElement { messageId: "n2"; conversationId: "c2"; title: "张小明"; preview: "📷 图片" }
                ListElement { messageId: "n3"; conversationId: "c3"; title: "一个名字非常非常长的会话标题用来测试省略号"; preview: "好的，明天见，记得带上周的数据和那份很长的报告" }
            }
        }

        Row {
            y: banner.y + banner.height + 24
            spacing: 16
            UserAvatar { size: 52; initials: "张"; color: "#E57373"; showPresence: true; online: true }
            UserAvatar { size: 52; initials: "LH"; color: "#4DB6AC"; showPresence: true }
            UserAvatar { size: 52; initials: "群"; color: "#7E57C2"; icon: "group" }
            UserAvatar { size: 52; radius: 8; initials: "王"; color: "#64B5F6"; avatar: window.picture }
        }

        EmptyState {
            y: 290
            width: parent.width
            height: 150
            icon: "forum"
            title: "选择一个会话"
            subtitle: "在左侧打开聊天"
        }

        DesktopEmojiPanel {
            y: parent.height - height - 24
        }
    }
}
