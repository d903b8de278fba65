import QtQuick
import QtQuick.Controls
import Tavro.Mobile

// A section's workspace while it has nothing to show: the section's background with its mark and
// name, quietly in the middle.
Rectangle {
    id: workspace
    // AppIcon name and title of the section.
    property string icon
    property string title

    color: AppTheme.pageBackground

    Column {
        anchors.centerIn: parent
        spacing: 12
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            name: workspace.icon
            color: AppTheme.primary
            opacity: 0.25
        }
        Text {
            objectName: "workspaceTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: workspace.title
            textFormat: Text.PlainText
            color: AppTheme.secondaryText
            font.pixelSize: 16
        }
    }
}
