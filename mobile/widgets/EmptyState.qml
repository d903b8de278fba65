import QtQuick
import Tavro.Mobile

// The centred placeholder of an empty list or pane: an icon, a title and an optional second line.
// Give it the space to centre in (anchors.fill or a layout cell).
Item {
    id: emptyState
    // AppIcon name.
    property string icon
    property string title
    // Optional; nothing is drawn for an empty text.
    property string subtitle

    // From the texts' own widths, not the column's: the column is as wide as the texts are drawn, and
    // those are held inside this item's width, so an empty state without a width of its own would
    // shrink onto its icon.
    implicitWidth: Math.max(64, titleText.implicitWidth + 32, subtitleText.visible ? subtitleText.implicitWidth + 32 : 0)
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 8

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            name: emptyState.icon
            // Dimmed by its colour rather than by the item's opacity: under OpenGL an image drawn at part
            // opacity takes a shader program of its own, held in memory from its first frame.
            color: Qt.alpha(AppTheme.primary, 0.5)
        }
        Text {
            id: titleText
            objectName: "emptyStateTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: emptyState.width > 0 ? Math.min(implicitWidth, emptyState.width - 32) : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: emptyState.title
            textFormat: Text.PlainText
            color: AppTheme.surfaceForeground
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Text {
            id: subtitleText
            objectName: "emptyStateSubtitle"
            visible: emptyState.subtitle.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            width: emptyState.width > 0 ? Math.min(implicitWidth, emptyState.width - 32) : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: emptyState.subtitle
            textFormat: Text.PlainText
            color: AppTheme.secondaryText
            font.pixelSize: 13
        }
    }
}
