import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "钱包": the balance card, the payout accounts, the withdrawal requests and the history, newest
// first. The list can always be pulled to refresh, and it fetches older transactions by itself while
// its end is near. The page shows the wallet as the provider holds it and fetches nothing on opening
// but those older pages.
ScreenPage {
    id: page
    objectName: "walletScreen"
    title: "钱包"

    readonly property alias model: vm
    readonly property alias list: list
    // How far the list must be pulled past its top to refresh.
    readonly property real pullDistance: 64
    readonly property color creditColor: "#43A047"
    readonly property color debitColor: "#EF6C00"

    WalletScreenModel {
        id: vm
        provider: ImProvider
        onNotice: text => page.showSnack(text)
        onOlderAdded: Qt.callLater(page.reportScroll)
    }

    // Pushes a page of the wallet family; a text it hands back on leaving is shown here.
    function openPage(name) {
        const url = PageDirectory.find(name)
        if (url.toString().length === 0)
            return null
        return Nav.push(page, url, {}, function (result) {
            if (result && result.snack)
                page.showSnack(result.snack)
        })
    }

    // The paging check: how far the list can still scroll down.
    function reportScroll() {
        const remaining = Math.max(0, list.originY + list.contentHeight - list.height - list.contentY)
        vm.scrolled(list.height > 0, remaining)
    }

    Component.onCompleted: Qt.callLater(page.reportScroll)

    ListView {
        id: list
        objectName: "walletList"
        // No current item: its hidden highlight would slide after each change, a frame at a time.
        currentIndex: -1
        anchors.fill: parent
        model: vm.transactions
        // Pulling works on a list shorter than the page too.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar { }
        // The list keeps its distance from the top of its content when what stands above the history
        // grows or shrinks (withdrawals coming in), as a page scrolls: by itself a ListView keeps its
        // rows where they are and moves the header, with the balance card, up and out of view.
        property real _fromTop: 0
        property bool _keeping: false
        onContentYChanged: {
            if (!_keeping)
                _fromTop = contentY - originY
            page.reportScroll()
        }
        onOriginYChanged: {
            _keeping = true
            contentY = originY + _fromTop
            _keeping = false
        }
        onDragEnded: {
            if (verticalOvershoot < -page.pullDistance)
                vm.refresh()
        }

        header: Column {
            id: head
            width: list.width

            Item { width: 1; height: 16 }
            WalletCard {
                objectName: "walletCard"
                x: 16
                width: head.width - 32
                balanceText: vm.balanceText
                frozenLine: vm.frozenLine
                onRechargeClicked: page.openPage("RechargeScreen")
                onWithdrawClicked: page.openPage("WithdrawScreen")
            }
            Item { width: 1; height: 12 }

            ItemDelegate {
                id: accountsRow
                objectName: "walletAccountsRow"
                width: head.width
                height: 64
                hoverEnabled: true
                background: Rectangle {
                    color: accountsRow.hovered || accountsRow.pressed ? AppTheme.hoverOverlay : "transparent"
                }
                onClicked: page.openPage("PayoutAccountsScreen")
                contentItem: RowLayout {
                    spacing: 16
                    AppIcon {
                        name: "account_balance"
                        color: AppTheme.primary
                        Layout.preferredWidth: 24
                        Layout.preferredHeight: 24
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            text: "收款账户"
                            textFormat: Text.PlainText
                            font.pixelSize: 16
                            color: AppTheme.surfaceForeground
                        }
                        Text {
                            objectName: "walletAccountsLine"
                            Layout.fillWidth: true
                            text: vm.accountsLine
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
            }
            Divider { }

            Column {
                width: head.width
                visible: vm.withdrawals.count > 0
                Heading { text: "提现申请" }
                Repeater {
                    model: vm.withdrawals
                    delegate: WalletRow {
                        required property int index
                        required property string title
                        required property string subline
                        required property string time
                        required property string amountText
                        required property string iconName
                        objectName: "withdrawRow_" + index
                        width: head.width
                        icon: iconName
                        tint: page.debitColor
                        titleText: title
                        sublineLead: subline
                        sublineTime: time
                        amount: amountText
                        amountColor: page.debitColor
                    }
                }
                Divider { }
            }

            Heading { text: "交易记录" }
            Item {
                width: head.width
                height: visible ? empty.implicitHeight + 48 : 0
                visible: vm.transactions.count === 0
                EmptyState {
                    id: empty
                    objectName: "walletEmpty"
                    anchors.centerIn: parent
                    icon: "receipt"
                    title: "暂无交易记录"
                }
            }
        }

        delegate: WalletRow {
            required property string txId
            required property string title
            required property string subline
            required property string time
            required property string amountText
            required property bool credit
            objectName: "txRow_" + txId
            width: list.width
            icon: credit ? "arrow_downward" : "arrow_upward"
            tint: credit ? page.creditColor : page.debitColor
            titleText: title
            sublineLead: subline
            sublineTime: time
            amount: amountText
            amountColor: credit ? page.creditColor : page.debitColor
        }

        footer: Item { width: 1; height: 16 }
    }

    BusyIndicator {
        objectName: "walletRefreshing"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 32
        height: 32
        running: vm.refreshing
        visible: vm.refreshing
    }

    component Heading: Text {
        x: 16
        topPadding: 16
        bottomPadding: 8
        textFormat: Text.PlainText
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: AppTheme.primary
    }

    component Divider: ThinDivider {
        width: parent ? parent.width : 0
    }

    // A history or withdrawal row: a tinted circle with the icon, two lines and the amount.
    component WalletRow: Item {
        id: row
        property string icon
        property color tint
        property string titleText
        // The second line is the lead, cut when it does not fit, and then the time, always shown.
        property string sublineLead
        property string sublineTime
        property string amount
        property color amountColor
        height: 68

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 20
                color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.12)
                AppIcon {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    name: row.icon
                    color: row.tint
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "rowTitle"
                    Layout.fillWidth: true
                    text: row.titleText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    color: AppTheme.surfaceForeground
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        objectName: "rowSubline"
                        Layout.fillWidth: true
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        text: row.sublineLead
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: AppTheme.secondaryText
                    }
                    Text {
                        objectName: "rowTime"
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        text: row.sublineTime
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: AppTheme.secondaryText
                    }
                    Item { Layout.fillWidth: true }
                }
            }
            Text {
                objectName: "rowAmount"
                text: row.amount
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: row.amountColor
            }
        }
    }
}
