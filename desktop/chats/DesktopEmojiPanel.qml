import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

// The composer's emoji popover: the recently picked emojis, the grid of one category and the category
// bar. A pick is handed on at once and the panel stays open; Escape asks to close it and to give the
// focus back to the text field. Make a new panel for every opening: the category and the hover start
// afresh, the recents come back from the store.
Elevated {
    id: panel
    signal pick(string emoji)
    signal close(bool refocus)

    readonly property alias model: emojiModel

    // Implicit, so the popover that hosts the panel sizes itself to it: a host that lays its content
    // out (a Popup's content item, a Loader) would otherwise shrink it to nothing.
    implicitWidth: 372
    implicitHeight: 332
    radius: 12
    elevation: 10
    color: ChatColors.raisedSurface
    border.width: 1
    border.color: ChatColors.divider
    focus: true

    Component.onCompleted: forceActiveFocus()

    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Escape) {
            event.accepted = true
            panel.close(true)
        }
    }

    DesktopEmojiPanelModel {
        id: emojiModel
        onPicked: function (emoji) { panel.pick(emoji) }
    }

    component Cell: Rectangle {
        id: cell
        required property string emoji
        required property string key
        width: 40
        height: 40
        radius: 8
        objectName: "emojiCell_" + key
        color: emojiModel.hoveredKey === key ? ChatColors.emojiHover : "transparent"

        Text {
            anchors.centerIn: parent
            text: cell.emoji
            textFormat: Text.PlainText
            font.pixelSize: 24
            font.family: AppTheme.emojiFontFamily
        }
        HoverHandler {
            onHoveredChanged: hovered ? emojiModel.hoverEnter(cell.key) : emojiModel.hoverLeave(cell.key)
        }
        TapHandler {
            onTapped: emojiModel.pick(cell.emoji)
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 1

        Item {
            id: recentStrip
            objectName: "recentStrip"
            visible: emojiModel.recents.length > 0
            width: parent.width
            height: visible ? 22 + 44 : 0

            Text {
                x: 12
                y: 6
                text: "最近"
                textFormat: Text.PlainText
                color: AppTheme.textFieldHint
                font.pixelSize: 12
            }
            ListView {
                id: recentRow
                objectName: "recentRow"
                // No current item: its hidden highlight would slide after each change, a frame at a time.
                currentIndex: -1
                x: 6
                y: 24
                width: parent.width - 12
                height: 40
                orientation: ListView.Horizontal
                interactive: contentWidth > width
                clip: true
                spacing: 4
                model: emojiModel.recents
                delegate: Cell {
                    required property string modelData
                    required property int index
                    emoji: modelData
                    key: "r" + index
                }
            }
        }

        GridView {
            id: grid
            objectName: "emojiGrid"
            // No current item: its hidden highlight would slide after each change, a frame at a time.
            currentIndex: -1
            width: parent.width - 12
            x: 6
            height: parent.height - recentStrip.height - 1 - 44
            clip: true
            cellWidth: width / 8
            cellHeight: 44
            topMargin: 4
            bottomMargin: 4
            model: emojiModel.gridEmojis
            boundsBehavior: Flickable.StopAtBounds
            delegate: Item {
                required property string modelData
                required property int index
                width: grid.cellWidth
                height: grid.cellHeight
                Cell {
                    anchors.centerIn: parent
                    emoji: parent.modelData
                    key: "g" + parent.index
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: ChatColors.divider
        }

        Row {
            id: categoryBar
            objectName: "categoryBar"
            width: parent.width
            height: 44
            Repeater {
                model: emojiModel.categoryNames
                delegate: Item {
                    id: tab
                    required property string modelData
                    required property int index
                    objectName: "categoryTab" + index
                    width: categoryBar.width / emojiModel.categoryNames.length
                    height: categoryBar.height
                    ToolTip.visible: tabHover.hovered
                    ToolTip.text: modelData
                    ToolTip.delay: 500

                    Rectangle {
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        radius: 8
                        color: emojiModel.selectedCategory === tab.index
                            ? Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.16) : "transparent"
                        Text {
                            objectName: "categoryTabEmoji"
                            anchors.centerIn: parent
                            text: EmojiData.emojisAt(tab.index)[0]
                            textFormat: Text.PlainText
                            font.pixelSize: 18
                            font.family: AppTheme.emojiFontFamily
                        }
                    }
                    HoverHandler {
                        id: tabHover
                    }
                    TapHandler {
                        onTapped: emojiModel.selectedCategory = tab.index
                    }
                }
            }
        }
    }
}
