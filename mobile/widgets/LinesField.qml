import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// A text of several lines in a field between `minLines` and `maxLines` lines high: longer text
// scrolls inside it with the caret kept in view, and every character and line break typed is kept.
// It draws no background; the page puts it in its own box. With `maxLength`, typing and pasting are
// held to that many user-perceived characters as in FormField, and a text set from outside (a stored
// notice) is shown whole.
FocusScope {
    id: field
    property alias text: area.text
    // The text area itself, for its focus, caret and font.
    readonly property alias area: area
    property alias font: area.font
    property alias textColor: area.color
    // Shown while the field is empty.
    property string hint
    property color hintColor: AppTheme.textFieldHint
    property int minLines: 1
    property int maxLines: 3
    // 0 for no limit.
    property int maxLength: 0
    // The characters of the text, for a counter.
    readonly property int count: _count

    // The text's line height as a share of the font's own (1.4 spaces the lines out).
    property real lineFactor: 1
    // One line as the text really lays out: a Chinese line comes from the fallback font, taller than
    // the metrics of the field's own font say, so N lines are measured on a line of Chinese text.
    readonly property real lineHeight: oneLine.contentHeight > 0 ? oneLine.contentHeight : metrics.lineSpacing * lineFactor
    readonly property real _least: Math.ceil(lineHeight * minLines)
    readonly property real _most: Math.ceil(lineHeight * maxLines)
    property int _count: 0
    property bool _fitting: false
    Component.onCompleted: _count = TextLimits.count(area.text)

    implicitWidth: 280
    implicitHeight: Math.min(Math.max(area.contentHeight, _least), _most)

    FontMetrics {
        id: metrics
        font: area.font
    }
    TextEdit {
        id: oneLine
        visible: false
        textFormat: TextEdit.PlainText
        font: area.font
        text: "汉"
    }
    LineHeight {
        document: area.textDocument
        factor: field.lineFactor
    }
    LineHeight {
        document: oneLine.textDocument
        factor: field.lineFactor
    }

    ScrollView {
        id: scroll
        objectName: "linesFieldScroll"
        anchors.fill: parent
        clip: true
        focus: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: area
            objectName: "linesFieldArea"
            focus: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            padding: 0
            topPadding: 0
            bottomPadding: 0
            leftPadding: 0
            rightPadding: 0
            background: null
            font.pixelSize: 16
            color: AppTheme.surfaceForeground
            selectByMouse: true
            // A TextArea has no signal of its own for the user's edits; those come with the keyboard
            // focus, while a value set from outside (the prefill) comes before it.
            onTextChanged: {
                if (field._fitting)
                    return
                const now = TextLimits.count(text)
                if (field.maxLength > 0 && activeFocus && now > field.maxLength && now > field._count) {
                    const fitted = TextLimits.fit(text, cursorPosition, Math.max(field.maxLength, field._count))
                    field._fitting = true
                    text = fitted.text
                    cursorPosition = fitted.caret
                    field._fitting = false
                }
                field._count = TextLimits.count(text)
            }
        }
    }

    // The style's own placeholder does not show without its background.
    Text {
        objectName: "linesFieldHint"
        x: area.leftPadding
        y: area.topPadding
        width: parent.width - area.leftPadding - area.rightPadding
        visible: area.text.length === 0 && area.preeditText.length === 0
        text: field.hint
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: area.font
        color: field.hintColor
    }
}
