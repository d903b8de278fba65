import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// The floating snack bar itself: one line (or a few) of text on the theme's snack bar colour.
Elevated {
    id: bar
    property string text
    property real maxWidth: 560

    elevation: 6
    radius: AppTheme.snackBarRadius
    color: AppTheme.snackBarBackground
    implicitWidth: Math.min(Math.max(label.implicitWidth + 32, 288), maxWidth)
    implicitHeight: Math.max(48, label.implicitHeight + 28)

    Text {
        id: label
        objectName: "snackBarText"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        text: bar.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        color: AppTheme.snackBarForeground
        font.pixelSize: 14
    }
}
