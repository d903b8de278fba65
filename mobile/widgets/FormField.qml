import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// A filled text field without outline: rounded at 12, the label floating above the text once there
// is any (or while focused), an error line and a character counter below.
FocusScope {
    id: field
    // Floats above the text; inside the field while it is empty and unfocused.
    property string label
    // Shown inside the empty field once the label has floated (or when there is no label).
    property string hint
    // Shown in the error colour below the field; empty for none.
    property string errorText
    // The most characters that typing or pasting may bring, 0 for no limit; with a limit the counter
    // "n/max" shows below on the right. Characters are user-perceived ones (an emoji is one). A text
    // set from outside (a stored name) is shown whole even when it is longer, with its counter over,
    // and an edit never makes it longer still.
    property int maxLength: 0
    property bool counterVisible: maxLength > 0
    // The characters of the text, as the counter shows them.
    readonly property int count: input.characterCount
    // Drawn before the text once the label has floated (a currency sign).
    property string prefix
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias readOnly: input.readOnly
    property alias inputMethodHints: input.inputMethodHints
    property alias validator: input.validator
    property alias input: input
    // An AppIcon name drawn at the start of the field; empty for none.
    property string leadingIcon
    // An item at the end of the field (an eye button, a clear button); null for none.
    property Component trailing: null
    // An outline (thicker and in the primary colour while focused) instead of the fill.
    property bool outlined: false

    signal accepted()
    signal textEdited()

    readonly property bool _floating: input.activeFocus || input.text.length > 0 || input.preeditText.length > 0
    readonly property bool _hasError: errorText.length > 0
    readonly property real _startInset: leadingIcon.length > 0 ? 48 : AppTheme.textFieldPaddingH
    readonly property real _prefixWidth: prefixText.visible ? prefixText.implicitWidth : 0
    readonly property real _endInset: trailingSlot.item ? trailingSlot.item.width + 4 : AppTheme.textFieldPaddingH

    implicitWidth: 280
    implicitHeight: box.height + (helper.visible ? helper.height + 4 : 0)

    Rectangle {
        id: box
        width: parent.width
        height: field.label.length > 0 ? 56 : 48
        radius: AppTheme.textFieldRadius
        color: field.outlined ? "transparent" : AppTheme.textFieldFill
        border.width: !field.outlined ? 0 : input.activeFocus || field._hasError ? 2 : 1
        border.color: field._hasError ? AppTheme.error : (input.activeFocus ? AppTheme.primary : AppTheme.textFieldHint)

        AppIcon {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            visible: field.leadingIcon.length > 0
            name: field.leadingIcon
            color: field._hasError ? AppTheme.error : (input.activeFocus ? AppTheme.primary : AppTheme.textFieldHint)
        }

        Loader {
            id: trailingSlot
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: field.trailing
        }

        Text {
            id: labelText
            x: field._startInset
            text: field.label
            textFormat: Text.PlainText
            visible: field.label.length > 0
            color: field._hasError ? AppTheme.error : (input.activeFocus ? AppTheme.primary : AppTheme.textFieldHint)
            font.pixelSize: field._floating ? 12 : 16
            y: field._floating ? 8 : (box.height - height) / 2
            Behavior on y { NumberAnimation { duration: 120 } }
            Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
        }

        Text {
            id: prefixText
            x: field._startInset
            anchors.verticalCenter: input.verticalCenter
            visible: field.prefix.length > 0 && field._floating
            text: field.prefix
            textFormat: Text.PlainText
            font.pixelSize: 16
            color: AppTheme.surfaceForeground
        }

        LineInput {
            id: input
            objectName: "formFieldInput"
            focus: true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: field._startInset + field._prefixWidth
            anchors.rightMargin: field._endInset
            y: field.label.length > 0 ? 22 : (box.height - height) / 2
            height: field.label.length > 0 ? 28 : 28
            padding: 0
            topPadding: 0
            bottomPadding: 0
            leftPadding: 0
            rightPadding: 0
            background: null
            font.pixelSize: 16
            color: AppTheme.surfaceForeground
            selectionColor: AppTheme.primary
            selectedTextColor: AppTheme.primaryForeground
            verticalAlignment: TextInput.AlignVCenter
            onAccepted: field.accepted()
            characterLimit: field.maxLength
            onTextEdited: field.textEdited()
        }

        Text {
            anchors.fill: input
            verticalAlignment: Text.AlignVCenter
            text: field.hint
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: AppTheme.textFieldHint
            font.pixelSize: 16
            visible: input.text.length === 0 && input.preeditText.length === 0
                && (field.label.length === 0 || field._floating)
        }
    }

    Item {
        id: helper
        anchors.top: box.bottom
        anchors.topMargin: 4
        width: parent.width
        height: Math.max(errorLine.implicitHeight, counter.implicitHeight)
        visible: field._hasError || field.counterVisible

        Text {
            id: errorLine
            objectName: "formFieldError"
            anchors.left: parent.left
            anchors.right: counter.left
            anchors.leftMargin: AppTheme.textFieldPaddingH
            anchors.rightMargin: 8
            text: field.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.error
            font.pixelSize: 12
        }
        Text {
            id: counter
            objectName: "formFieldCounter"
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.textFieldPaddingH
            visible: field.counterVisible
            text: field.count + "/" + field.maxLength
            textFormat: Text.PlainText
            color: field._hasError || field.count > field.maxLength ? AppTheme.error : AppTheme.textFieldHint
            font.pixelSize: 12
        }
    }
}
