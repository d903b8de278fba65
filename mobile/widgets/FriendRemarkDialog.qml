import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// The dialog "设置备注" of one friend. Opened through PeopleDialogs.editRemark, which gives it the
// view that asked as its parent: the dialog, and the save that outlives it, go with that view.
Dialog {
    id: dialog
    objectName: "remarkDialog"
    // The friend whose remark is edited.
    property string userId
    // Called with the message to show once a save has finished.
    property var report: null
    readonly property alias model: editor
    readonly property alias field: field

    property bool _yes: false

    FriendRemarkEditorModel {
        id: editor
        provider: ImProvider
        userId: dialog.userId
        onFinished: function (message) {
            if (dialog.report)
                dialog.report(message)
            dialog.destroy()
        }
    }

    title: "设置备注"
    anchors.centerIn: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    padding: 24
    topPadding: 16
    bottomPadding: 4

    Overlay.modal: Rectangle {
        objectName: "remarkBarrier"
        color: "#8A000000"
        Accessible.name: "关闭"
    }
    background: Elevated {
        color: AppTheme.surface
        radius: AppTheme.dialogRadius
        elevation: 24
    }
    header: Label {
        text: dialog.title
        textFormat: Text.PlainText
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        font.pixelSize: 20
        font.weight: Font.Medium
        color: AppTheme.surfaceForeground
    }

    contentItem: ColumnLayout {
        spacing: 6
        FormField {
            id: field
            objectName: "remarkField"
            Layout.fillWidth: true
            hint: editor.hint
            maxLength: editor.maxLength
            text: editor.initialText
            onAccepted: {
                dialog._yes = true
                dialog.close()
            }
        }
        Label {
            Layout.fillWidth: true
            text: "仅自己可见，留空则显示对方昵称"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: AppTheme.secondaryText
        }
    }

    footer: Item {
        implicitHeight: 52
        RowLayout {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            TextButton {
                objectName: "remarkCancel"
                text: "取消"
                focusPolicy: Qt.TabFocus
                onClicked: dialog.close()
            }
            TextButton {
                objectName: "remarkSave"
                text: "保存"
                focusPolicy: Qt.TabFocus
                onClicked: {
                    dialog._yes = true
                    dialog.close()
                }
            }
        }
    }

    onOpened: field.input.forceActiveFocus()
    // The field's text is taken at once; the dialog stays (unseen) only while the save runs.
    onClosed: {
        if (_yes)
            editor.save(field.text)
        else
            dialog.destroy()
    }
}
