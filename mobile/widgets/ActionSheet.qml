import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// A bottom sheet of two rounded cards: the entries, divided by thin lines, then "取消". A choice
// closes the sheet first and then reports its value; "取消", a click outside and Escape report nothing.
BottomSheet {
    id: sheet
    // [{ value, label, destructive }]
    property var entries: []

    signal chosen(string value)

    property string _picked: ""
    readonly property color _card: AppTheme.isDark ? "#232E3C" : "#FFFFFF"

    background: Item { }
    maxSheetWidth: 560

    contentItem: ColumnLayout {
        spacing: 8
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            implicitHeight: entryColumn.implicitHeight
            radius: 12
            color: sheet._card
            ColumnLayout {
                id: entryColumn
                width: parent.width
                spacing: 0
                Repeater {
                    model: sheet.entries
                    delegate: ColumnLayout {
                        id: entry
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 0
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 1
                            visible: entry.index > 0
                            color: AppTheme.divider
                        }
                        ItemDelegate {
                            objectName: "sheet_" + entry.modelData.value
                            Layout.fillWidth: true
                            implicitHeight: 56
                            contentItem: Text {
                                text: entry.modelData.label
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: 17
                                color: entry.modelData.destructive === true ? "#FA5151" : AppTheme.surfaceForeground
                            }
                            onClicked: {
                                sheet._picked = entry.modelData.value
                                sheet.close()
                            }
                        }
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            implicitHeight: 56
            radius: 12
            color: sheet._card
            ItemDelegate {
                objectName: "sheet_cancel"
                anchors.fill: parent
                contentItem: Text {
                    text: "取消"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 17
                    font.weight: Font.Medium
                    color: AppTheme.surfaceForeground
                }
                onClicked: sheet.close()
            }
        }
    }

    onClosed: {
        const picked = _picked
        _picked = ""
        if (picked.length > 0)
            chosen(picked)
    }
}
