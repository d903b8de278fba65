import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// One text of a group page (name, notice, nickname): a focused field prefilled with the current value,
// a counter against its limit, "取消" and "确定". Anything but "确定" answers no; the text is handed
// back as typed and trimmed by whoever asked. The current value is shown whole, also when it is longer
// than the limit (a name given at creation, which has none): "确定" then sends it as it stands.
Dialog {
    id: dialog
    objectName: "groupTextDialog"
    property string hint
    property string initialText
    property int maxLength: 32
    // A field of several lines (the notice), shown up to `maxLines` high and scrolled beyond.
    property bool multiline: false
    property int maxLines: 1
    readonly property string text: multiline ? area.text : line.text

    // Emitted once, as the dialog closes.
    signal answered(bool yes, string text)

    property bool _yes: false

    anchors.centerIn: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 24
    topPadding: 16
    bottomPadding: 4

    Overlay.modal: Rectangle {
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
        spacing: 4
        FormField {
            id: line
            objectName: "groupTextField"
            visible: !dialog.multiline
            Layout.fillWidth: true
            hint: dialog.hint
            maxLength: dialog.maxLength
            text: dialog.multiline ? "" : dialog.initialText
            onAccepted: {
                dialog._yes = true
                dialog.close()
            }
        }
        Rectangle {
            visible: dialog.multiline
            Layout.fillWidth: true
            implicitHeight: area.implicitHeight + 20
            radius: AppTheme.textFieldRadius
            color: AppTheme.textFieldFill
            border.width: area.area.activeFocus ? 2 : 0
            border.color: AppTheme.primary
            LinesField {
                id: area
                objectName: "groupTextArea"
                anchors.fill: parent
                anchors.margins: 10
                hint: dialog.hint
                font.pixelSize: 15
                maxLines: dialog.maxLines
                maxLength: dialog.maxLength
                text: dialog.multiline ? dialog.initialText : ""
            }
        }
        Label {
            objectName: "groupTextCounter"
            visible: dialog.multiline
            Layout.alignment: Qt.AlignRight
            text: area.count + "/" + dialog.maxLength
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: area.count > dialog.maxLength ? AppTheme.error : AppTheme.secondaryText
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
                objectName: "groupTextCancel"
                text: "取消"
                focusPolicy: Qt.TabFocus
                onClicked: dialog.close()
            }
            TextButton {
                objectName: "groupTextOk"
                text: "确定"
                focusPolicy: Qt.TabFocus
                onClicked: {
                    dialog._yes = true
                    dialog.close()
                }
            }
        }
    }

    onOpened: {
        if (multiline) {
            area.area.forceActiveFocus()
            area.area.cursorPosition = area.area.length
        } else {
            line.input.forceActiveFocus()
        }
    }
    onClosed: answered(_yes, text)
}
