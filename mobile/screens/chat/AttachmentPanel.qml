import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// The full-page composer's attachment panel: a grid of four columns, each cell a rounded tile with
// its icon over its label. A tap hands the cell's type on.
Rectangle {
    id: panel
    // {type, label, icon, color} in order.
    property var cells: []
    signal select(string type)

    readonly property bool dark: AppTheme.isDark
    implicitHeight: 220
    color: dark ? "#232E3C" : "#F7F7F7"

    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: panel.dark ? "#2B3945" : "#E8E8E8" }

    Grid {
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        columns: 4
        columnSpacing: Math.max(12, (panel.width - 4 * 64 - 32) / 3)
        rowSpacing: 16
        Repeater {
            model: panel.cells
            delegate: Column {
                required property var modelData
                objectName: "attach_" + modelData.type
                width: 64
                spacing: 6
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 56
                    height: 56
                    radius: 12
                    color: panel.dark ? "#2C2C2C" : "#FFFFFF"
                    AppIcon {
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        name: modelData.icon
                        color: modelData.color.length > 0 ? modelData.color : (panel.dark ? "#C8C8C8" : "#555555")
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: modelData.label
                    font.pixelSize: 12
                    color: panel.dark ? "#C8C8C8" : "#555555"
                }
                TapHandler { onTapped: panel.select(modelData.type) }
            }
        }
    }
}
