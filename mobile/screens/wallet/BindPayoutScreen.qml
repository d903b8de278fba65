import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// The binding page of one payout method: binds a new account of `methodType`, or edits or unbinds the
// account `accountId`. Its fields are checked only when saving. It closes itself after a save (with
// the text for whoever opened it) or an unbind.
ScreenPage {
    id: page
    objectName: "bindPayoutScreen"
    // The method of a new account (0 Alipay, 1 WeChat payee code, 2 bank card, 3 USDT); ignored when
    // an account is given.
    property int methodType: 0
    // The account being edited; empty for a new one.
    property string accountId

    title: vm.title

    readonly property alias model: vm

    BindPayoutModel {
        id: vm
        type: page.methodType
        accountId: page.accountId
        onNotice: text => page.showSnack(text)
        onSaved: snack => page.close({ snack: snack })
        onRemoved: page.close(undefined)
    }

    function askRemove() {
        PeopleDialogs.ask(page, { title: "解除绑定", message: vm.unbindQuestion, confirmText: "解除", filled: true },
                          function (yes) {
                              if (yes)
                                  vm.remove()
                          })
    }

    barActions: [
        IconButton {
            objectName: "bindRemove"
            visible: vm.editing
            iconName: "delete"
            iconColor: AppTheme.appBarForeground
            tooltip: "解除绑定"
            onClicked: page.askRemove()
        },
        TextButton {
            objectName: "bindSaveBar"
            text: "保存"
            textColor: AppTheme.appBarForeground
            onClicked: vm.save()
        }
    ]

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

            // ---- the fields of the method ----

            Field {
                objectName: "bindName"
                label: ["真实姓名", "收款人", "持卡人姓名", "备注名"][vm.type]
                hint: ["", "选填，便于区分", "", "选填，例如 币安"][vm.type]
                text: vm.holderName
                errorText: vm.nameError
                onTextEdited: vm.holderName = text
            }
            Field {
                objectName: "bindBank"
                visible: vm.type === 2
                label: "开户银行"
                hint: "例如 中国工商银行"
                text: vm.bankName
                errorText: vm.bankError
                onTextEdited: vm.bankName = text
            }
            RowLayout {
                objectName: "bindNetwork"
                Layout.fillWidth: true
                visible: vm.type === 3
                spacing: 0
                Repeater {
                    model: ["TRC20", "ERC20"]
                    delegate: AbstractButton {
                        id: segment
                        required property string modelData
                        required property int index
                        readonly property bool chosen: vm.network === modelData
                        objectName: "bindNetwork_" + modelData
                        Layout.fillWidth: true
                        implicitHeight: 40
                        hoverEnabled: true
                        onClicked: vm.network = modelData
                        background: Rectangle {
                            radius: 8
                            color: segment.chosen ? Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.16)
                                 : segment.hovered ? AppTheme.hoverOverlay : "transparent"
                            border.width: 1
                            border.color: segment.chosen ? AppTheme.primary : AppTheme.divider
                        }
                        contentItem: Item {
                            implicitHeight: 24
                            Row {
                                anchors.centerIn: parent
                                spacing: 6
                                AppIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 18
                                    height: 18
                                    visible: segment.chosen
                                    name: "check"
                                    color: AppTheme.primary
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: segment.modelData
                                    textFormat: Text.PlainText
                                    font.pixelSize: 14
                                    font.weight: segment.chosen ? Font.DemiBold : Font.Normal
                                    color: segment.chosen ? AppTheme.primary : AppTheme.surfaceForeground
                                }
                            }
                        }
                    }
                }
            }
            Field {
                objectName: "bindAccount"
                visible: vm.type !== 1
                label: ["支付宝账号", "", "银行卡号", "钱包地址"][vm.type]
                hint: vm.type === 0 ? "手机号或邮箱" : vm.type === 2 ? "16-19 位数字" : vm.addressHint
                inputMethodHints: vm.type === 2 ? Qt.ImhDigitsOnly : Qt.ImhNone
                text: vm.accountText
                errorText: vm.accountError
                onTextEdited: {
                    if (vm.type === 2) {
                        const edit = vm.filterCardNumber(text, input.cursorPosition)
                        if (edit.text !== input.text) {
                            input.text = edit.text
                            input.cursorPosition = edit.caret
                        }
                    }
                    vm.accountText = input.text
                }
            }

            // The WeChat payee picture.
            AbstractButton {
                id: qrPicker
                objectName: "bindQrPicker"
                visible: vm.type === 1
                Layout.fillWidth: true
                implicitHeight: 220
                hoverEnabled: true
                onClicked: qrOptions.open()
                background: Rectangle {
                    radius: 12
                    color: qrPicker.hovered ? Qt.tint(AppTheme.textFieldFill, AppTheme.hoverOverlay) : AppTheme.textFieldFill
                }
                contentItem: Item {
                    RoundedClip {
                        anchors.fill: parent
                        radius: 12
                        visible: vm.qrPreview.length > 0
                        LocalImage {
                            objectName: "bindQrImage"
                            anchors.fill: parent
                            path: vm.qrPreview
                            fillMode: Image.PreserveAspectFit
                            sourceSize: Qt.size(440, 440)
                        }
                    }
                    Column {
                        objectName: "bindQrPlaceholder"
                        anchors.centerIn: parent
                        visible: vm.qrPreview.length === 0
                        spacing: 6
                        AppIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 40
                            height: 40
                            name: "add_photo_alternate"
                            color: AppTheme.primary
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "上传微信收款码"
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            color: AppTheme.surfaceForeground
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "从相册选择或拍照"
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: AppTheme.secondaryText
                        }
                    }
                }
            }

            // ---- the default switch ----

            ItemDelegate {
                id: defaultRow
                objectName: "bindDefault"
                Layout.fillWidth: true
                implicitHeight: 64
                enabled: vm.defaultEnabled
                leftPadding: 0
                rightPadding: 0
                onClicked: vm.setDefault(!vm.defaultOn)
                background: Item { }
                contentItem: RowLayout {
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            text: "设为默认收款账户"
                            textFormat: Text.PlainText
                            font.pixelSize: 16
                            color: AppTheme.surfaceForeground
                        }
                        Text {
                            objectName: "bindDefaultNote"
                            Layout.fillWidth: true
                            text: vm.defaultNote
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: AppTheme.secondaryText
                        }
                    }
                    Switch {
                        objectName: "bindDefaultSwitch"
                        checked: vm.defaultOn
                        enabled: vm.defaultEnabled
                        onToggled: {
                            // The shown value follows the model, not the click.
                            checked = Qt.binding(function () { return vm.defaultOn })
                            vm.setDefault(!vm.defaultOn)
                        }
                    }
                }
            }

            Button {
                objectName: "bindSave"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                text: "保存"
                highlighted: true
                // Stays enabled: a tap while a save runs is ignored by the model.
                opacity: vm.busy ? 0.7 : 1
                onClicked: vm.save()
            }
        }
    }

    PictureOptionsSheet {
        id: qrOptions
        objectName: "bindQrOptions"
        // Rises from the bottom of the page.
        parent: page
        removable: vm.hasQr
        removeText: "移除收款码"
        onAlbumChosen: vm.pickQr(BindPayoutModel.Album)
        onCameraChosen: vm.pickQr(BindPayoutModel.Camera)
        onRemoveChosen: vm.removeQr()
    }

    component Field: FormField {
        Layout.fillWidth: true
    }
}
