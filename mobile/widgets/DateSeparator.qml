import QtQuick
import Tavro.Mobile

// The time line above a message: "HH:mm" today, "昨天 HH:mm", else the full date and time.
Item {
    id: separator
    // The creation time of the message below.
    property date time
    // The formatted text, when the list model already has it; otherwise it is formed from `time`.
    property string text: ChatFormat.dateSeparator(time)

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 20

    Text {
        id: label
        objectName: "dateSeparatorText"
        anchors.centerIn: parent
        text: separator.text
        textFormat: Text.PlainText
        color: ChatColors.grey
        font.pixelSize: 12
    }
}
