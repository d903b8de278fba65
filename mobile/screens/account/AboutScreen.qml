import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "关于 TAVRO": the product mark, its name and the version fixed in the client, and the way to help.
ScreenPage {
    id: page
    objectName: "aboutScreen"
    title: "关于 TAVRO"

    background: Rectangle {
        color: AppTheme.isDark ? "#0E1621" : "#F2F3F5"
    }

    readonly property string productName: "TAVRO"

    ColumnLayout {
        x: 16
        y: 40
        width: parent.width - 32
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 72
            height: 72
            radius: 36
            color: "#3390EC"
            Label {
                anchors.centerIn: parent
                text: page.productName.charAt(0)
                color: "white"
                font.pixelSize: 28
                font.bold: true
            }
        }
        Label {
            objectName: "aboutName"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: page.productName
            font.pixelSize: 22
            font.bold: true
            color: AppTheme.surfaceForeground
        }
        Label {
            objectName: "aboutVersion"
            Layout.alignment: Qt.AlignHCenter
            text: "版本 1.0.0"
            font.pixelSize: 15
            color: AppTheme.secondaryText
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 24
            implicitHeight: helpRow.implicitHeight
            radius: 12
            color: AppTheme.surface
            clip: true
            AccountRow {
                id: helpRow
                objectName: "aboutHelpRow"
                iconName: "help"
                label: "帮助中心"
                onClicked: Nav.push(page, Qt.resolvedUrl("HelpScreen.qml"), {}, null)
            }
        }
    }
}
