import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// The one-line search input of the desktop lists: a search icon, the hint while empty, and `changed`
// with the whole text (untrimmed) after every change. The field keeps its own text.
LineInput {
    id: field
    property string hint

    // The whole text as typed.
    signal changed(string text)

    placeholderText: hint
    placeholderTextColor: AppTheme.textFieldHint
    color: AppTheme.surfaceForeground
    selectByMouse: true
    focus: false
    font.pixelSize: 14
    implicitHeight: 36
    topPadding: 8
    bottomPadding: 8
    leftPadding: 38
    rightPadding: 12
    verticalAlignment: TextInput.AlignVCenter

    background: Rectangle {
        radius: 8
        color: AppTheme.textFieldFill
        border.width: field.activeFocus ? 1 : 0
        border.color: AppTheme.primary
    }

    AppIcon {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        name: "search"
        color: AppTheme.textFieldHint
    }

    onTextChanged: changed(text)
}
