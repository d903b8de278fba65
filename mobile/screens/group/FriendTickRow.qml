import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// One friend with a tick, for the pages that choose members. A tap anywhere on the row flips it.
ItemDelegate {
    id: row
    required property string userId
    required property string title
    required property string userName
    required property string initials
    required property color avatarColor
    required property string avatar
    required property bool selected

    signal toggled(string userId)

    objectName: "pickRow_" + userId
    height: 60
    padding: 0
    onClicked: toggled(userId)

    contentItem: RowLayout {
        spacing: 12
        CheckBox {
            objectName: "pickTick"
            Layout.leftMargin: 4
            checked: row.selected
            // The row owns the state; the box only shows it.
            onClicked: {
                checked = Qt.binding(() => row.selected)
                row.toggled(row.userId)
            }
        }
        UserAvatar {
            size: 40
            initials: row.initials
            color: row.avatarColor
            avatar: row.avatar
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 16
            spacing: 1
            Label {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 16
                color: AppTheme.surfaceForeground
            }
            Label {
                Layout.fillWidth: true
                visible: row.userName.length > 0
                text: row.userName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: AppTheme.secondaryText
            }
        }
    }
}
