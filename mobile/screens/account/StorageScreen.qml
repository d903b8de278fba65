import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "存储与数据": how many conversations this computer keeps, and clearing them after a question.
ScreenPage {
    id: page
    objectName: "storageScreen"
    title: "存储与数据"

    readonly property alias model: vm

    StorageModel {
        id: vm
        provider: ImProvider
        Component.onCompleted: load()
    }

    BusyIndicator {
        objectName: "storageLoading"
        anchors.centerIn: parent
        running: vm.loading
        visible: vm.loading
    }

    ColumnLayout {
        visible: !vm.loading
        x: 16
        y: 24
        width: parent.width - 32
        spacing: 12

        Label {
            objectName: "storageHeadline"
            Layout.fillWidth: true
            text: vm.headline
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: AppTheme.surfaceForeground
        }
        Label {
            Layout.fillWidth: true
            text: "每个会话只保留最近 50 条。清除后再次进入会话，会从服务器重新拉取。"
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: AppTheme.secondaryText
        }
        Button {
            objectName: "storageClear"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.preferredHeight: 48
            text: "清除本地缓存"
            highlighted: true
            enabled: vm.canClear
            onClicked: page.askClear()
        }
    }

    // Made for each question, so an answer never carries over to the next; it goes with the page.
    function askClear() {
        const dialog = questionComponent.createObject(page)
        dialog.answered.connect(function (yes) {
            dialog.destroy()
            if (yes)
                vm.clear()
        })
        dialog.open()
    }
    Component {
        id: questionComponent
        AskDialog {
            objectName: "storageQuestion"
            title: "清除本地缓存"
            message: "只删除这台设备上的聊天记录，服务器上的消息会保留。"
            confirmText: "清除"
            danger: true
        }
    }
}
