import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "充值": an amount typed or picked from the presets, credited at once. On success the page closes
// and hands the success text to whoever opened it.
ScreenPage {
    id: page
    objectName: "rechargeScreen"
    title: "充值"

    readonly property alias model: vm
    readonly property alias amountField: amountField

    RechargeScreenModel {
        id: vm
        provider: ImProvider
        onNotice: text => page.showSnack(text)
        onSucceeded: snack => page.close({ snack: snack })
        // A chosen preset writes the text; the field follows without moving a caret the user placed.
        onAmountTextChanged: {
            if (amountField.text !== vm.amountText)
                amountField.text = vm.amountText
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 16

            Text {
                objectName: "rechargeBalance"
                text: vm.balanceLine
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: AppTheme.secondaryText
            }
            FormField {
                id: amountField
                objectName: "rechargeAmount"
                Layout.fillWidth: true
                label: "充值金额"
                hint: "请输入金额"
                prefix: "¥ "
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                focus: true
                onTextEdited: {
                    const edit = vm.filterAmount(text, input.cursorPosition)
                    if (edit.text !== input.text) {
                        input.text = edit.text
                        input.cursorPosition = edit.caret
                    }
                    vm.amountText = input.text
                }
                onAccepted: vm.submit()
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: vm.presetLabels
                    delegate: AbstractButton {
                        id: chip
                        required property int index
                        required property string modelData
                        readonly property bool selected: vm.selectedPreset === index
                        objectName: "rechargePreset_" + index
                        // As wide as its label in the selected (heavier) weight whether selected or not,
                        // so that choosing a chip never moves the chips after it to another line.
                        implicitWidth: Math.ceil(Math.max(chipText.implicitWidth, selectedLabel.advanceWidth)) + 32
                        implicitHeight: 36
                        TextMetrics {
                            id: selectedLabel
                            text: chip.modelData
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        hoverEnabled: true
                        // The field keeps the focus, so its caret stays and its label stays up.
                        focusPolicy: Qt.NoFocus
                        onClicked: vm.choosePreset(index)
                        background: Rectangle {
                            radius: 8
                            color: chip.selected ? Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.16)
                                 : chip.hovered ? AppTheme.hoverOverlay : "transparent"
                            border.width: 1
                            border.color: chip.selected ? AppTheme.primary : AppTheme.divider
                        }
                        contentItem: Text {
                            id: chipText
                            text: chip.modelData
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: 14
                            font.weight: chip.selected ? Font.DemiBold : Font.Normal
                            color: chip.selected ? AppTheme.primary : AppTheme.surfaceForeground
                        }
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                text: "充值会立即到账，可用于发红包。"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: AppTheme.secondaryText
            }
            Button {
                objectName: "rechargeSubmit"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                text: "确认充值"
                highlighted: true
                // Stays enabled: a tap while a top-up runs is ignored by the model.
                opacity: vm.busy ? 0.7 : 1
                onClicked: vm.submit()
            }
        }
    }
}
