import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile
import Tavro.Desktop

// The section "我的": the profile header, the moments and wallet entries and the latest wallet history
// on the left; the settings column on the right. Every page opens in the hosted panel; the section
// waits for none of them. It keeps no state: it follows ImProvider on every change.
Rectangle {
    id: workspace
    objectName: "accountWorkspace"
    color: AppTheme.pageBackground

    readonly property alias model: vm
    readonly property var user: ImProvider.currentUser
    // The cards stand on a grouped background, as settings lists do.
    readonly property color groupBackground: AppTheme.isDark ? "#0E1621" : "#F2F3F5"

    AccountWorkspaceModel {
        id: vm
        provider: ImProvider
    }

    // Opens a page of the shared page library by type name; a page not in the library opens nothing.
    function openPage(name) {
        const url = PageDirectory.find(name)
        if (url.toString().length === 0)
            return null
        return Dialogs.openMobilePage(url, {}, function (result) {
            if (result && result.snack)
                Dialogs.toast(result.snack)
        })
    }
    function pageAvailable(name) {
        return PageDirectory.find(name).toString().length > 0
    }

    function pickTheme() {
        themeDialog.open()
    }
    function askSignOut() {
        // The question belongs to the section: leaving the section takes it away unanswered.
        const dialog = signOutQuestion.createObject(workspace)
        dialog.answered.connect(function (yes) {
            dialog.destroy()
            if (yes)
                vm.signOut()
        })
        dialog.open()
        return dialog
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // ---- left column ----
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: workspace.groupBackground
        Flickable {
            id: leftColumn
            objectName: "accountLeft"
            anchors.fill: parent
            contentHeight: leftBody.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { }

            ColumnLayout {
                id: leftBody
                x: 24
                y: 24
                width: Math.min(leftColumn.width - 48, 720)
                spacing: 8

                Card {
                    Layout.fillWidth: true
                    implicitHeight: header.implicitHeight
                    ItemDelegate {
                        id: header
                        objectName: "accountProfileHeader"
                        width: parent.width
                        implicitHeight: 96
                        hoverEnabled: true
                        background: Rectangle {
                            color: header.hovered || header.pressed ? AppTheme.hoverOverlay : "transparent"
                            radius: 12
                        }
                        onClicked: workspace.openPage("ProfileScreen")
                        contentItem: RowLayout {
                            spacing: 16
                            UserAvatar {
                                objectName: "accountAvatar"
                                size: 64
                                radius: 6
                                initials: workspace.user.initials
                                color: workspace.user.avatarColor
                                avatar: workspace.user.avatar
                                Layout.preferredWidth: 64
                                Layout.preferredHeight: 64
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                Label {
                                    objectName: "accountNickname"
                                    Layout.fillWidth: true
                                    text: workspace.user.nickname
                                    textFormat: Text.PlainText
                                    font.pixelSize: 22
                                    font.weight: Font.DemiBold
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    color: AppTheme.surfaceForeground
                                }
                                Label {
                                    objectName: "accountImNumber"
                                    Layout.fillWidth: true
                                    text: "IM号：" + workspace.user.imNumber
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 15
                                    color: AppTheme.secondaryText
                                }
                            }
                            IconButton {
                                objectName: "accountQrButton"
                                iconName: "qr_code"
                                iconColor: AppTheme.secondaryText
                                tooltip: "我的二维码"
                                enabled: workspace.pageAvailable("QrCodeScreen")
                                onClicked: workspace.openPage("QrCodeScreen")
                            }
                            AppIcon {
                                name: "chevron_right"
                                color: AppTheme.secondaryText
                                Layout.preferredWidth: 20
                                Layout.preferredHeight: 20
                            }
                        }
                    }
                }

                DeskGroup {
                    objectName: "accountMomentsGroup"
                    Layout.fillWidth: true
                    entries: [
                        { key: "moments", icon: "photo_camera", color: "#3CB6E5", title: "我的朋友圈", page: "MomentsScreen" }
                    ]
                }

                DeskGroup {
                    objectName: "accountWalletGroup"
                    Layout.fillWidth: true
                    entries: {
                        const list = [{ key: "wallet", icon: "account_balance_wallet", color: "#07C160", title: "钱包",
                                        value: vm.balanceText, page: "WalletScreen" }]
                        if (vm.frozenShown)
                            list.push({ key: "frozen", icon: "lock_clock", color: "#FA9D3B", title: "冻结金额",
                                        value: vm.frozenText, page: "WalletScreen" })
                        list.push({ key: "recharge", icon: "add_card", color: "#07C160", title: "充值", page: "RechargeScreen" })
                        list.push({ key: "withdraw", icon: "payments", color: "#1485EE", title: "提现", page: "WithdrawScreen" })
                        list.push({ key: "payout", icon: "account_balance", color: "#576B95", title: "收款账户",
                                    page: "PayoutAccountsScreen" })
                        return list
                    }
                }

                Label {
                    Layout.topMargin: 8
                    Layout.leftMargin: 4
                    text: "最近流水"
                    font.pixelSize: 14
                    color: AppTheme.secondaryText
                }
                Card {
                    Layout.fillWidth: true
                    implicitHeight: vm.transactions.count > 0 ? txColumn.implicitHeight : 56
                    Label {
                        objectName: "accountNoTransactions"
                        visible: vm.transactions.count === 0
                        anchors.centerIn: parent
                        text: "暂无流水"
                        color: AppTheme.secondaryText
                        font.pixelSize: 15
                    }
                    Column {
                        id: txColumn
                        width: parent.width
                        Repeater {
                            objectName: "accountTransactions"
                            model: vm.transactions
                            delegate: Item {
                                id: tx
                                required property string title
                                required property string subtitle
                                required property string amount
                                required property bool credit
                                required property int index
                                width: txColumn.width
                                height: 60
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 16
                                    anchors.rightMargin: 16
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Label {
                                            Layout.fillWidth: true
                                            text: tx.title
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.pixelSize: 15
                                            color: AppTheme.surfaceForeground
                                        }
                                        Label {
                                            Layout.fillWidth: true
                                            text: tx.subtitle
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.pixelSize: 13
                                            color: AppTheme.secondaryText
                                        }
                                    }
                                    Label {
                                        objectName: "txAmount"
                                        text: tx.amount
                                        font.pixelSize: 16
                                        font.bold: true
                                        color: tx.credit ? "#07C160" : "#FA5151"
                                    }
                                }
                                ThinDivider {
                                    x: 16
                                    width: parent.width - 16
                                    anchors.bottom: parent.bottom
                                    visible: tx.index < vm.transactions.count - 1
                                }
                            }
                        }
                    }
                }
            }
        }

        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: AppTheme.divider
        }

        // ---- settings column ----
        Flickable {
            id: settingsColumn
            objectName: "accountSettings"
            Layout.preferredWidth: 380
            Layout.fillHeight: true
            contentHeight: settingsBody.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { }

            ColumnLayout {
                id: settingsBody
                x: 16
                y: 8
                width: settingsColumn.width - 32
                spacing: 0

                SectionHeader { text: "资料" }
                SettingsRow {
                    objectName: "settingsEditProfile"
                    iconName: "edit"
                    title: "编辑资料"
                    onClicked: workspace.openPage("EditProfileScreen")
                }
                SettingsRow {
                    objectName: "settingsQrCode"
                    iconName: "qr_code"
                    title: "我的二维码"
                    enabled: workspace.pageAvailable("QrCodeScreen")
                    onClicked: workspace.openPage("QrCodeScreen")
                }
                SectionHeader { text: "外观" }
                SettingsRow {
                    objectName: "settingsTheme"
                    iconName: "palette"
                    title: "主题模式"
                    subtitle: vm.themeName
                    onClicked: workspace.pickTheme()
                }
                SectionHeader { text: "账号安全" }
                SettingsRow {
                    objectName: "settingsPassword"
                    iconName: "lock"
                    title: "修改密码"
                    onClicked: workspace.openPage("ChangePasswordScreen")
                }
                SectionHeader { text: "通知与隐私" }
                SwitchRow {
                    objectName: "settingsNotifications"
                    iconName: "notifications"
                    title: "消息通知"
                    on: ImProvider.notificationsOn
                    onSwitched: vm.setNotifications(on)
                }
                SwitchRow {
                    objectName: "settingsReadReceipts"
                    iconName: "done_all"
                    title: "已读回执"
                    on: ImProvider.readReceiptsOn
                    onSwitched: vm.setReadReceipts(on)
                }
                SettingsRow {
                    objectName: "settingsBlocked"
                    iconName: "block"
                    title: "黑名单"
                    onClicked: workspace.openPage("BlockedUsersScreen")
                }
                SectionHeader { text: "数据" }
                SettingsRow {
                    objectName: "settingsStorage"
                    iconName: "storage"
                    title: "存储与数据"
                    subtitle: "本机聊天记录"
                    onClicked: workspace.openPage("StorageScreen")
                }
                SectionHeader { text: "关于" }
                SettingsRow {
                    objectName: "settingsHelp"
                    iconName: "help"
                    title: "帮助与反馈"
                    onClicked: workspace.openPage("HelpScreen")
                }
                SettingsRow {
                    objectName: "settingsAbout"
                    iconName: "info"
                    title: "关于 TAVRO"
                    subtitle: "桌面端 1.0.0"
                    onClicked: workspace.openPage("AboutScreen")
                }
                SettingsRow {
                    objectName: "settingsSignOut"
                    Layout.topMargin: 8
                    iconName: "logout"
                    title: "退出登录"
                    danger: true
                    chevron: false
                    onClicked: workspace.askSignOut()
                }
            }
        }
    }

    // ---- the theme choice ----
    Dialog {
        id: themeDialog
        objectName: "themeDialog"
        anchors.centerIn: Overlay.overlay
        modal: true
        width: 300
        padding: 0
        topPadding: 8
        bottomPadding: 8
        title: "选择主题"
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        Overlay.modal: Rectangle {
            color: "#8A000000"
            Accessible.name: "关闭"
        }
        background: Elevated {
            color: AppTheme.surface
            radius: AppTheme.dialogRadius
            elevation: 24
        }
        header: Label {
            text: themeDialog.title
            padding: 20
            bottomPadding: 8
            font.pixelSize: 18
            font.weight: Font.Medium
            color: AppTheme.surfaceForeground
        }
        contentItem: Column {
            Repeater {
                model: vm.themeChoices()
                delegate: ItemDelegate {
                    required property string modelData
                    required property int index
                    objectName: "themeChoice" + index
                    width: themeDialog.width
                    height: 48
                    leftPadding: 24
                    contentItem: Label {
                        text: parent.modelData
                        font.pixelSize: 16
                        verticalAlignment: Text.AlignVCenter
                        color: AppTheme.surfaceForeground
                    }
                    onClicked: {
                        themeDialog.close()
                        vm.pickTheme(index)
                    }
                }
            }
        }
    }

    Component {
        id: signOutQuestion
        ConfirmDialog {
            objectName: "signOutQuestion"
            title: "退出登录"
            message: "确定要退出当前账号吗？"
            confirmText: "退出"
            danger: true
        }
    }

    // ---- the section's pieces ----
    component Card: Rectangle {
        radius: 12
        color: AppTheme.surface
        clip: true
    }

    component SectionHeader: Label {
        Layout.topMargin: 16
        Layout.bottomMargin: 4
        Layout.leftMargin: 4
        color: AppTheme.primary
        font.pixelSize: 13
        font.bold: true
    }

    component DeskGroup: Card {
        id: group
        // { key, icon, color, title, value (optional), page } in display order.
        property var entries: []
        implicitHeight: groupColumn.implicitHeight
        Column {
            id: groupColumn
            width: parent.width
            Repeater {
                model: group.entries
                delegate: ItemDelegate {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "deskEntry_" + modelData.key
                    width: groupColumn.width
                    height: 56
                    hoverEnabled: true
                    enabled: workspace.pageAvailable(modelData.page)
                    background: Rectangle {
                        color: entry.hovered || entry.pressed ? AppTheme.hoverOverlay : "transparent"
                    }
                    onClicked: workspace.openPage(modelData.page)
                    contentItem: RowLayout {
                        spacing: 16
                        AppIcon {
                            name: entry.modelData.icon
                            color: entry.modelData.color
                            opacity: entry.enabled ? 1 : 0.5
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                        }
                        Label {
                            Layout.fillWidth: true
                            text: entry.modelData.title
                            font.pixelSize: 17
                            color: entry.enabled ? AppTheme.surfaceForeground : AppTheme.disabledText
                        }
                        Label {
                            objectName: "deskEntryValue"
                            visible: entry.modelData.value !== undefined
                            text: entry.modelData.value || ""
                            font.pixelSize: 15
                            color: AppTheme.secondaryText
                        }
                        AppIcon {
                            name: "chevron_right"
                            color: AppTheme.secondaryText
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 20
                        }
                    }
                    ThinDivider {
                        objectName: "deskEntryDivider"
                        x: 56
                        width: parent.width - 56
                        anchors.bottom: parent.bottom
                        visible: entry.index < group.entries.length - 1
                    }
                }
            }
        }
    }

    component SettingsRow: ItemDelegate {
        id: settingsRow
        property string iconName
        property string title
        property string subtitle
        property bool danger: false
        property bool chevron: true
        Layout.fillWidth: true
        implicitHeight: subtitle.length > 0 ? 60 : 52
        hoverEnabled: true
        background: Rectangle {
            radius: 8
            color: settingsRow.hovered || settingsRow.pressed ? AppTheme.hoverOverlay : "transparent"
        }
        contentItem: RowLayout {
            spacing: 16
            AppIcon {
                name: settingsRow.iconName
                color: settingsRow.danger ? AppTheme.error : (settingsRow.enabled ? AppTheme.secondaryText : AppTheme.disabledText)
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: settingsRow.title
                    font.pixelSize: 16
                    color: settingsRow.danger ? AppTheme.error
                        : settingsRow.enabled ? AppTheme.surfaceForeground : AppTheme.disabledText
                }
                Label {
                    objectName: "settingsSubtitle"
                    Layout.fillWidth: true
                    visible: settingsRow.subtitle.length > 0
                    text: settingsRow.subtitle
                    font.pixelSize: 13
                    color: AppTheme.secondaryText
                }
            }
            AppIcon {
                visible: settingsRow.chevron
                name: "chevron_right"
                color: AppTheme.secondaryText
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
        }
    }

    component SwitchRow: ItemDelegate {
        id: switchRow
        property string iconName
        property string title
        property alias on: toggle.checked
        signal switched()
        Layout.fillWidth: true
        implicitHeight: 52
        hoverEnabled: true
        background: Rectangle {
            radius: 8
            color: switchRow.hovered || switchRow.pressed ? AppTheme.hoverOverlay : "transparent"
        }
        onClicked: { toggle.toggle(); switchRow.switched() }
        contentItem: RowLayout {
            spacing: 16
            AppIcon {
                name: switchRow.iconName
                color: AppTheme.secondaryText
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                Layout.fillWidth: true
                text: switchRow.title
                font.pixelSize: 16
                color: AppTheme.surfaceForeground
            }
            Switch {
                id: toggle
                objectName: "switch"
                onToggled: switchRow.switched()
            }
        }
    }
}
