import QtQuick
import Tavro.Mobile

// The centred icon and label of FilledButton and OutlinedButton.
Item {
    id: face
    required property Item button
    // AppIcon name; empty for none.
    property string iconName
    property color color

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        AppIcon {
            objectName: "buttonIcon"
            visible: face.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: face.iconName
            color: face.color
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: face.button.text
            textFormat: Text.PlainText
            font: face.button.font
            color: face.color
        }
    }
}
