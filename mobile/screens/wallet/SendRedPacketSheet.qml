import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "发红包": a bottom sheet over a conversation that puts money into a red packet. The opener creates
// it, opens it and destroys it after `finished`: with true once a packet was sent, with undefined when
// it was closed otherwise (a click outside, Escape, a drag down).
BottomSheet {
    id: sheet
    objectName: "sendRedPacketSheet"
    // The conversation the packet goes to.
    required property string chatId
    readonly property alias model: vm
    readonly property alias amountField: amountField
    readonly property alias countField: countField
    readonly property alias greetingField: greetingField
    readonly property alias snacks: snacks
    property var result: undefined

    signal finished(var result)

    readonly property color packetRed: "#E85D4C"

    maxSheetWidth: 480
    onClosed: finished(result)
    onOpened: amountField.input.forceActiveFocus()

    SendRedPacketModel {
        id: vm
        chatId: sheet.chatId
        onNotice: function (text) { snacks.show(text) }
        onSent: {
            sheet.result = true
            sheet.close()
        }
    }

    // Applies a filter's {text, caret} to a field after an edit.
    function applyFilter(input, edit) {
        if (edit.text !== input.text) {
            input.text = edit.text
            input.cursorPosition = edit.caret
        }
    }

    contentItem: Item {
        implicitHeight: handleArea.height + column.implicitHeight + 16

        // A drag down on the handle closes the sheet, as on a phone.
        Item {
            id: handleArea
            objectName: "sheetHandle"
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
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: {
                    if (!active && translation.y > 40)
                        sheet.close()
                }
            }
        }

        ColumnLayout {
            id: column
            anchors.top: handleArea.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12

            Text {
                objectName: "sheetTitle"
                Layout.fillWidth: true
                text: "发红包"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 18
                font.bold: true
                color: AppTheme.surfaceForeground
            }
            Text {
                objectName: "balanceLine"
                Layout.fillWidth: true
                text: vm.balanceLine
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 13
                color: Qt.rgba(AppTheme.surfaceForeground.r, AppTheme.surfaceForeground.g,
                               AppTheme.surfaceForeground.b, 0.5)
            }
            FormField {
                id: amountField
                objectName: "amountField"
                Layout.fillWidth: true
                label: "金额（元）"
                prefix: "¥ "
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                focus: true
                onTextEdited: sheet.applyFilter(input, vm.filterAmount(text, input.cursorPosition))
            }
            FormField {
                id: countField
                objectName: "countField"
                Layout.fillWidth: true
                visible: vm.isGroup
                label: "红包个数"
                hint: "群成员随机领取"
                text: vm.initialCount
                inputMethodHints: Qt.ImhDigitsOnly
                onTextEdited: sheet.applyFilter(input, vm.filterCount(text, input.cursorPosition))
            }
            FormField {
                id: greetingField
                objectName: "greetingField"
                Layout.fillWidth: true
                label: "祝福语"
                text: vm.defaultGreeting
                maxLength: vm.greetingLimit
            }
            Button {
                id: sendButton
                objectName: "sendPacketButton"
                Layout.fillWidth: true
                Layout.topMargin: 4
                implicitHeight: 48
                topInset: 0
                bottomInset: 0
                text: "塞钱进红包"
                font.pixelSize: 16
                font.weight: Font.Medium
                // Always enabled: a second tap while sending is ignored by the model.
                background: Rectangle {
                    radius: 12
                    color: sheet.packetRed
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: "white"
                        opacity: sendButton.pressed ? 0.16 : sendButton.hovered ? 0.08 : 0
                    }
                }
                contentItem: Item {
                    implicitHeight: 32
                    Text {
                        anchors.centerIn: parent
                        visible: !vm.sending
                        text: sendButton.text
                        textFormat: Text.PlainText
                        font: sendButton.font
                        color: "white"
                    }
                    BusyIndicator {
                        objectName: "sendingIndicator"
                        anchors.centerIn: parent
                        visible: vm.sending
                        running: vm.sending
                        width: 32
                        height: 32
                        padding: 2
                        Material.accent: "white"
                    }
                }
                onClicked: vm.send(amountField.text, countField.text, greetingField.text)
            }
        }

        // Just above the sheet, over the dimmed conversation: inside it a message would cover the
        // fields it is about.
        SnackBarHost {
            id: snacks
            objectName: "sheetSnacks"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.top
            anchors.bottomMargin: sheet.topPadding
            height: 120
            bottomMargin: 12
        }
    }
}
