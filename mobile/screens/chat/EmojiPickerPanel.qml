import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// The full-page composer's emoji panel: a tab per category of the emoji table over a grid of that
// category. A tap hands the emoji on at once; the panel keeps no recent emojis.
Rectangle {
    id: panel
    signal pick(string emoji)

    readonly property bool dark: AppTheme.isDark
    implicitHeight: 260
    color: dark ? "#232E3C" : "#FFFFFF"

    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: panel.dark ? "#2B3945" : "#E8E8E8" }

    TabBar {
        id: tabs
        objectName: "emojiTabs"
        y: 1
        width: parent.width
        background: null
        Material.accent: AppTheme.primary
        Repeater {
            model: EmojiData.categoryNames
            delegate: TabButton {
                required property string modelData
                required property int index
                objectName: "emojiTab_" + index
                width: implicitWidth
                text: modelData
                font.pixelSize: 14
                Material.accent: AppTheme.primary
                Material.foreground: tabs.currentIndex === index ? AppTheme.primary : AppTheme.surfaceForeground
            }
        }
    }

    GridView {
        id: grid
        objectName: "emojiGrid"
        // No current item: its hidden highlight would slide after each change, a frame at a time.
        currentIndex: -1
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        clip: true
        // Eight square cells a row, 4 px apart.
        cellWidth: width / 8
        cellHeight: cellWidth
        model: EmojiData.emojisAt(tabs.currentIndex)
        delegate: Item {
            required property string modelData
            required property int index
            objectName: "emoji_" + index
            width: grid.cellWidth
            height: grid.cellHeight
            Text {
                anchors.centerIn: parent
                text: parent.modelData
                textFormat: Text.PlainText
                font.pixelSize: 26
                font.family: AppTheme.emojiFontFamily
            }
            TapHandler { onTapped: panel.pick(parent.modelData) }
        }
    }
}
