import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// Where a form's picture comes from: a bottom sheet with a drag handle and the rows "从相册选择",
// "拍照" and, while `removable`, the red `removeText`. A row closes the sheet and then reports its
// choice; a drag down on the handle, a click outside and Escape report nothing.
BottomSheet {
    id: sheet
    // The remove row is offered.
    property bool removable: false
    property string removeText: "移除"

    signal albumChosen()
    signal cameraChosen()
    signal removeChosen()

    property string _picked: ""
    function _pick(row) {
        _picked = row
        close()
    }
    onClosed: {
        const picked = _picked
        _picked = ""
        if (picked === "album")
            albumChosen()
        else if (picked === "camera")
            cameraChosen()
        else if (picked === "remove")
            removeChosen()
    }

    maxSheetWidth: 560

    contentItem: Column {
        width: sheet.width
        Item {
            objectName: "pictureSheetHandle"
            width: parent.width
            height: 20
            Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 4
                radius: 2
                color: AppTheme.divider
            }
            DragHandler {
                target: null
                xAxis.enabled: false
                onActiveChanged: {
                    if (!active && translation.y > 40)
                        sheet.close()
                }
            }
        }
        OptionRow {
            objectName: "pictureFromAlbum"
            text: "从相册选择"
            onClicked: sheet._pick("album")
        }
        OptionRow {
            objectName: "pictureFromCamera"
            text: "拍照"
            onClicked: sheet._pick("camera")
        }
        OptionRow {
            objectName: "pictureRemove"
            visible: sheet.removable
            text: sheet.removeText
            textColor: AppTheme.error
            onClicked: sheet._pick("remove")
        }
    }

    component OptionRow: ItemDelegate {
        property color textColor: AppTheme.surfaceForeground
        width: parent ? parent.width : 0
        height: 52
        contentItem: Label {
            text: parent.text
            textFormat: Text.PlainText
            color: parent.textColor
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
