import QtQuick
import Tavro.Mobile

// The floating chip that counts new or unread messages and takes the reader to them.
Elevated {
    id: hint
    property int count: 0
    // Arrow up (to the first unread) instead of down (to the end).
    property bool up: false

    signal tapped()

    elevation: 2
    radius: height / 2
    color: AppTheme.surface
    implicitHeight: 32
    implicitWidth: content.implicitWidth + 28

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        AppIcon {
            objectName: "hintArrow"
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: hint.up ? "arrow_upward" : "arrow_downward"
            color: AppTheme.primary
        }
        Text {
            objectName: "hintText"
            anchors.verticalCenter: parent.verticalCenter
            text: (hint.count > 99 ? "99+" : String(hint.count)) + "条新消息"
            textFormat: Text.PlainText
            color: AppTheme.primary
            font.pixelSize: 13
        }
    }

    TapHandler {
        onTapped: hint.tapped()
    }
}
