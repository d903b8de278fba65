import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "我的二维码": the signed-in user's nickname, IM number and QR code, to save or share as a picture.
ScreenPage {
    id: page
    objectName: "qrCodeScreen"
    readonly property alias model: model

    title: "我的二维码"

    QrCodeScreenModel {
        id: model
        provider: ImProvider
        onNotice: function (text) { page.showSnack(text) }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            Text {
                objectName: "qrNickname"
                Layout.alignment: Qt.AlignHCenter
                text: model.nickname
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: Font.Bold
                color: AppTheme.surfaceForeground
            }
            Text {
                objectName: "qrImNumber"
                Layout.alignment: Qt.AlignHCenter
                text: model.imText.length > 0 ? model.imText : "暂无 IM 号"
                textFormat: Text.PlainText
                font.pixelSize: 16
                color: AppTheme.secondaryText
            }
            QrCodeView {
                objectName: "qrArea"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: implicitWidth
                Layout.preferredHeight: implicitHeight
                visible: model.imText.length > 0
                payload: model.payload
            }
            FilledButton {
                objectName: "qrSave"
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: model.imText.length > 0
                enabled: !model.busy
                text: "保存二维码"
                iconName: "download"
                onClicked: model.save()
            }
            OutlinedButton {
                objectName: "qrShare"
                Layout.fillWidth: true
                visible: model.imText.length > 0
                enabled: !model.busy
                text: "分享"
                iconName: "share"
                onClicked: model.share()
            }
        }
    }
}
