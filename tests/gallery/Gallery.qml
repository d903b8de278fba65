import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile
import Tavro.Desktop

// The shared controls on one window, for screenshots (scripts/screenshot):
//   scene: "page" | "toast" | "confirm" | "panel" | "panel2" | "viewer" | "sheet"; picture: a local file.
ApplicationWindow {
    id: window
    property bool dark: false
    property string scene: "page"
    property string picture: ""

    width: 1200
    height: 780
    visible: true
    title: "TAVRO"
    color: AppTheme.pageBackground
    onDarkChanged: AppTheme.isDark = dark
    Material.theme: AppTheme.current.materialTheme
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppTheme.surfaceForeground

    Component {
        id: demoPage
        ScreenPage {
            id: p
            title: "创建群聊"
            barActions: IconButton { iconName: "check"; tooltip: "完成"; onClicked: p.close("c42") }
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                FormField { Layout.fillWidth: true; label: "群名称"; text: "周末爬山 ⛰️"; maxLength: 20 }
                FormField { Layout.fillWidth: true; label: "群公告"; hint: "写点什么" }
                FormField { Layout.fillWidth: true; label: "邀请码"; text: "12"; errorText: "邀请码不正确" }
                Label {
                    Layout.fillWidth: true
                    text: "选择成员后点右上角完成。😀👍"
                    textFormat: Text.PlainText
                    color: AppTheme.secondaryText
                }
                RowLayout {
                    spacing: 12
                    RoundedClip {
                        width: 48; height: 48; circle: true
                        Rectangle { anchors.fill: parent; color: "#E57373" }
                        Text { anchors.centerIn: parent; text: "张"; color: "white"; font.pixelSize: 20 }
                    }
                    RoundedClip {
                        width: 48; height: 48; radius: 10
                        LocalImage { anchors.fill: parent; path: window.picture; fillMode: Image.PreserveAspectCrop }
                    }
                    Button { text: "下一步"; highlighted: true; onClicked: p.navigator.pushPage(demoPage, {}) }
                    Button { text: "提示"; onClicked: p.showSnack("已保存到相册") }
                }
                Item { Layout.fillHeight: true }
            }
        }
    }

    Navigator {
        id: rootNav
        anchors.fill: parent
        initialItem: Pane {
            padding: 32
            Material.background: AppTheme.pageBackground
            ColumnLayout {
                spacing: 16
                Label { text: "TAVRO"; font.pixelSize: 28; font.weight: Font.Medium }
                Label { text: "聊天列表与会话视图在这里。Emoji: 😀🎉❤️"; textFormat: Text.PlainText; color: AppTheme.secondaryText }
                RowLayout {
                    Button { text: "提示"; onClicked: Dialogs.toast("网络连接失败，请稍后再试") }
                    Button { text: "确认"; onClicked: Dialogs.confirm({ title: "删除会话", message: "删除后将清空该会话的聊天记录。", confirmText: "删除", danger: true }, function () {}) }
                    Button { text: "面板"; highlighted: true; onClicked: Dialogs.openMobilePage(demoPage, {}, function () {}) }
                }
            }
        }
    }

    BottomSheet {
        id: sheet
        ColumnLayout {
            width: parent.width
            spacing: 0
            Repeater {
                model: ["转发", "复制", "删除"]
                ItemDelegate { Layout.fillWidth: true; text: modelData; leftPadding: AppTheme.listRowPaddingH }
            }
        }
    }

    DialogHost { id: dialogs }

    Timer {
        interval: 200
        running: true
        onTriggered: {
            if (window.scene === "toast") {
                Dialogs.toast("网络连接失败，请稍后再试")
            } else if (window.scene === "confirm") {
                Dialogs.confirm({ title: "删除会话", message: "删除后将清空该会话的聊天记录，此操作不可撤销。", confirmText: "删除", danger: true }, function () {})
            } else if (window.scene === "panel" || window.scene === "panel2") {
                const panel = Dialogs.openMobilePage(demoPage, {}, function () {})
                if (window.scene === "panel2")
                    panel.hostedPage.showSnack("已保存到相册")
            } else if (window.scene === "viewer") {
                ImageViewer.openImageViewer(rootNav, window.picture)
            } else if (window.scene === "sheet") {
                sheet.open()
            } else {
                rootNav.pushPage(demoPage, {}, null, true)
            }
        }
    }
}
