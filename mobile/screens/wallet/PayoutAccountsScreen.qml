import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "收款账户": the user's payout accounts, each opening its binding page, and the method picker that
// binds a new one. It holds nothing: saves and removals refresh the wallet and the list follows.
ScreenPage {
    id: page
    objectName: "payoutAccountsScreen"
    title: "收款账户"

    readonly property alias model: vm

    PayoutAccountsModel {
        id: vm
        provider: ImProvider
    }

    // Opens the binding page; the text it hands back on leaving is shown here.
    function openBinding(properties) {
        return Nav.push(page, Qt.resolvedUrl("BindPayoutScreen.qml"), properties, function (result) {
            if (result && result.snack)
                page.showSnack(result.snack)
        })
    }
    function pickType() {
        picker.open()
    }

    barActions: [
        IconButton {
            objectName: "payoutAdd"
            iconName: "add"
            iconColor: AppTheme.appBarForeground
            tooltip: "添加"
            onClicked: page.pickType()
        }
    ]

    ListView {
        id: list
        objectName: "payoutList"
        // No current item: its hidden highlight would slide after each change, a frame at a time.
        currentIndex: -1
        anchors.fill: parent
        visible: vm.accounts.count > 0
        model: vm.accounts
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { }

        delegate: ItemDelegate {
            id: row
            required property int index
            required property string accountId
            required property string title
            required property string methodLabel
            required property string subtitle
            required property bool isDefault
            required property color methodColor
            required property string methodIcon
            required property string picture
            objectName: "payoutRow_" + accountId
            width: list.width
            height: 72
            hoverEnabled: true
            background: Rectangle {
                color: row.hovered || row.pressed ? AppTheme.hoverOverlay : "transparent"
            }
            onClicked: page.openBinding({ accountId: accountId })
            contentItem: RowLayout {
                spacing: 12
                Item {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    PayoutMethodBadge {
                        visible: row.picture.length === 0
                        methodColor: row.methodColor
                        iconName: row.methodIcon
                    }
                    RoundedClip {
                        anchors.fill: parent
                        radius: 8
                        visible: row.picture.length > 0
                        LocalImage {
                            objectName: "payoutPicture"
                            anchors.fill: parent
                            path: row.picture
                            fillMode: Image.PreserveAspectCrop
                            sourceSize: Qt.size(80, 80)
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Text {
                            objectName: "payoutTitle"
                            Layout.fillWidth: true
                            // Whole pixels: the layout rounds widths down, and a text given a fraction
                            // less than its own width is cut although it fits.
                            Layout.maximumWidth: Math.ceil(implicitWidth)
                            text: row.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 16
                            color: AppTheme.surfaceForeground
                        }
                        Text {
                            objectName: "payoutDefault"
                            visible: row.isDefault
                            text: "默认"
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: AppTheme.primary
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Text {
                        objectName: "payoutLine"
                        Layout.fillWidth: true
                        text: row.methodLabel + " · " + row.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: AppTheme.secondaryText
                    }
                }
                AppIcon {
                    name: "chevron_right"
                    color: AppTheme.secondaryText
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                }
            }
            ThinDivider {
                x: 68
                anchors.bottom: parent.bottom
                width: parent.width - 68
                visible: row.index < list.count - 1
            }
        }
    }

    ColumnLayout {
        objectName: "payoutEmpty"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: vm.accounts.count === 0
        spacing: 8
        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            name: "account_balance_wallet"
            color: AppTheme.secondaryText
            opacity: 0.6
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "绑定收款账户后即可提现"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            color: AppTheme.surfaceForeground
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "支持支付宝、微信收款码、银行卡、USDT"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: AppTheme.secondaryText
        }
        Button {
            objectName: "payoutEmptyAdd"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: "添加收款账户"
            highlighted: true
            onClicked: page.pickType()
        }
    }

    BottomSheet {
        id: picker
        objectName: "payoutMethodPicker"
        // Rises from the bottom of the page.
        parent: page
        // The method chosen; -1 when the sheet closed otherwise.
        property int chosen: -1
        onAboutToShow: chosen = -1
        onClosed: {
            if (chosen >= 0)
                page.openBinding({ methodType: chosen })
        }

        contentItem: Column {
            Item {
                width: parent.width
                height: 16
                Rectangle {
                    anchors.centerIn: parent
                    width: 36
                    height: 4
                    radius: 2
                    color: AppTheme.divider
                }
            }
            Text {
                x: 16
                topPadding: 4
                bottomPadding: 8
                text: "选择收款方式"
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.bold: true
                color: AppTheme.surfaceForeground
            }
            Repeater {
                model: vm.methods
                delegate: ItemDelegate {
                    id: method
                    required property var modelData
                    objectName: "payoutMethod_" + modelData.type
                    width: picker.width
                    height: 56
                    hoverEnabled: true
                    background: Rectangle {
                        color: method.hovered || method.pressed ? AppTheme.hoverOverlay : "transparent"
                    }
                    onClicked: {
                        picker.chosen = modelData.type
                        picker.close()
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        PayoutMethodBadge {
                            methodColor: method.modelData.color
                            iconName: method.modelData.icon
                        }
                        Text {
                            Layout.fillWidth: true
                            text: method.modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: 16
                            color: AppTheme.surfaceForeground
                        }
                    }
                }
            }
        }
    }
}
