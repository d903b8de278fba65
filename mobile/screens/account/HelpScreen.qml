import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// "帮助中心": the server's help page, fetched when the page opens and shown as plain text only.
ScreenPage {
    id: page
    objectName: "helpScreen"
    title: "帮助中心"

    readonly property alias model: vm

    HelpPageModel {
        id: vm
        provider: ImProvider
        Component.onCompleted: load()
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: vm.loading
        visible: vm.loading
    }
    Label {
        objectName: "helpState"
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: !vm.loading && (vm.hasError || (vm.title.length === 0 && vm.content.length === 0))
        text: vm.hasError ? vm.error : "暂时没有帮助内容"
        textFormat: Text.PlainText
        color: AppTheme.secondaryText
        font.pixelSize: 15
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: !vm.loading && !vm.hasError && (vm.title.length > 0 || vm.content.length > 0)
        contentHeight: body.height + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        Column {
            id: body
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 0

            Label {
                objectName: "helpTitle"
                width: parent.width
                visible: vm.title.length > 0
                text: vm.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 22
                font.bold: true
                color: AppTheme.surfaceForeground
            }
            Item {
                width: 1
                height: 16
                visible: vm.title.length > 0 && vm.content.length > 0
            }
            TextEdit {
                id: content
                objectName: "helpContent"
                width: parent.width
                visible: vm.content.length > 0
                text: vm.content
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: 16
                font.family: AppTheme.fontFamily
                color: AppTheme.surfaceForeground
                selectionColor: AppTheme.primary
                selectedTextColor: AppTheme.primaryForeground
                LineHeight {
                    document: content.textDocument
                    factor: 1.5
                }
            }
        }
    }
}
