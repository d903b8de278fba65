import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "提现": an amount of at least 1 yuan and at most the balance, to one of the bound payout accounts,
// after a confirmation; the money is frozen until the review passes. On success the page closes and
// hands the text to whoever opened it.
ScreenPage {
    id: page
    objectName: "withdrawScreen"
    title: "提现"

    readonly property alias model: vm
    readonly property alias amountField: amountField

    WithdrawScreenModel {
        id: vm
        provider: ImProvider
        onNotice: text => page.showSnack(text)
        onSucceeded: snack => page.close({ snack: snack })
        onConfirmRequested: (title, text) => {
            PeopleDialogs.ask(page, { title: title, message: text, confirmText: "确认", filled: true }, function (yes) {
                if (yes)
                    vm.confirm()
                else
                    vm.decline()
            })
        }
        onAmountTextChanged: {
            if (amountField.text !== vm.amountText)
                amountField.text = vm.amountText
        }
    }

    function openAccounts() {
        const url = PageDirectory.find("PayoutAccountsScreen")
        if (url.toString().length > 0)
            Nav.push(page, url, {}, null)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            Text {
                objectName: "withdrawBalance"
                text: vm.balanceLine
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: AppTheme.secondaryText
            }
            FormField {
                id: amountField
                objectName: "withdrawAmount"
                Layout.fillWidth: true
                label: "提现金额"
                hint: "最低 1 元"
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
                trailing: Component {
                    TextButton {
                        objectName: "withdrawAll"
                        text: "全部"
                        // The field keeps the focus, so its label stays up.
                        focusPolicy: Qt.NoFocus
                        enabled: vm.canFillAll
                        onClicked: vm.fillAll()
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Text {
                    Layout.fillWidth: true
                    text: "收款账户"
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: AppTheme.surfaceForeground
                }
                TextButton {
                    objectName: "withdrawManage"
                    text: "管理"
                    onClicked: page.openAccounts()
                }
            }
            Repeater {
                model: vm.accounts
                delegate: AbstractButton {
                    id: option
                    required property string accountId
                    required property string title
                    required property string methodLabel
                    required property string subtitle
                    required property bool isDefault
                    required property bool selected
                    required property color methodColor
                    required property string methodIcon
                    objectName: "withdrawAccount_" + accountId
                    Layout.fillWidth: true
                    implicitHeight: optionRow.implicitHeight + 24
                    hoverEnabled: true
                    onClicked: vm.select(accountId)
                    background: Rectangle {
                        radius: 12
                        color: option.selected
                            ? Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.08)
                            : (option.hovered ? AppTheme.hoverOverlay : AppTheme.textFieldFill)
                    }
                    contentItem: RowLayout {
                        id: optionRow
                        spacing: 12
                        PayoutMethodBadge {
                            Layout.leftMargin: 12
                            methodColor: option.methodColor
                            iconName: option.methodIcon
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                Text {
                                    objectName: "optionTitle"
                                    Layout.fillWidth: true
                                    Layout.maximumWidth: implicitWidth
                                    text: option.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: AppTheme.surfaceForeground
                                }
                                Text {
                                    text: option.methodLabel
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    color: AppTheme.secondaryText
                                }
                                DefaultBadge { visible: option.isDefault }
                                Item { Layout.fillWidth: true }
                            }
                            Text {
                                Layout.fillWidth: true
                                text: option.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                color: AppTheme.secondaryText
                            }
                        }
                        // The radio mark.
                        Rectangle {
                            objectName: "optionMark"
                            Layout.rightMargin: 12
                            width: 20
                            height: 20
                            radius: 10
                            color: "transparent"
                            border.width: 2
                            border.color: option.selected ? AppTheme.primary : AppTheme.secondaryText
                            Rectangle {
                                anchors.centerIn: parent
                                width: 10
                                height: 10
                                radius: 5
                                color: AppTheme.primary
                                visible: option.selected
                            }
                        }
                    }
                }
            }
            ColumnLayout {
                objectName: "withdrawNoAccounts"
                Layout.fillWidth: true
                visible: vm.accounts.count === 0
                spacing: 4
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 12
                    text: "还没有收款账户"
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: AppTheme.secondaryText
                }
                TextButton {
                    objectName: "withdrawBind"
                    Layout.alignment: Qt.AlignHCenter
                    text: "去绑定"
                    onClicked: page.openAccounts()
                }
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: "支持提现到支付宝、微信收款码、银行卡和 USDT 地址。提交后需审核，通过前金额冻结在账户中。"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: AppTheme.secondaryText
            }
            Button {
                objectName: "withdrawSubmit"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                text: "提交审核"
                highlighted: true
                // Stays enabled: a tap while the request runs is ignored by the model.
                opacity: vm.busy ? 0.7 : 1
                onClicked: vm.submit()
            }
        }
    }

    component DefaultBadge: Rectangle {
        implicitWidth: badgeText.implicitWidth + 8
        implicitHeight: badgeText.implicitHeight + 2
        radius: 4
        color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.12)
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: "默认"
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: AppTheme.primary
        }
    }
}
