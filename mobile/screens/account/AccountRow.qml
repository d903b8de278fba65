import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// One row of the profile and about pages: the label on the left, the value (trimmed, up to two lines)
// filling the middle up to the right end, an optional trailing view, and a chevron only when the row
// does something when tapped.
ItemDelegate {
    id: row
    property string label
    property string value
    // A view drawn after the value (an avatar, an icon); null for none.
    property Component trailing: null
    // An AppIcon name before the label; empty for none.
    property string iconName
    property bool tappable: true

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(56, content.implicitHeight + 16)
    hoverEnabled: tappable
    down: tappable && pressed
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    background: Rectangle {
        color: row.tappable && (row.hovered || row.pressed) ? AppTheme.hoverOverlay : "transparent"
    }

    contentItem: RowLayout {
        id: content
        spacing: 12

        AppIcon {
            visible: row.iconName.length > 0
            name: row.iconName
            color: AppTheme.primary
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
        }
        Label {
            text: row.label
            textFormat: Text.PlainText
            font.pixelSize: 17
            color: AppTheme.surfaceForeground
        }
        Label {
            objectName: "rowValue"
            Layout.fillWidth: true
            text: row.value.trim()
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 16
            color: AppTheme.secondaryText
        }
        Loader {
            active: row.trailing !== null
            visible: active
            sourceComponent: row.trailing
        }
        AppIcon {
            objectName: "rowChevron"
            visible: row.tappable
            name: "chevron_right"
            color: AppTheme.secondaryText
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
    }
}
