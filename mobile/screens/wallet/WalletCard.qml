import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tavro.Mobile

// The wallet page's balance card: the balance in white on a red diagonal gradient with a soft red
// shadow, the frozen amount while there is one, and the recharge and withdraw buttons.
Item {
    id: card
    property string balanceText
    // Empty while nothing is frozen.
    property string frozenLine

    signal rechargeClicked()
    signal withdrawClicked()

    readonly property color topLeft: "#E85D4C"
    readonly property color bottomRight: "#D4382A"
    // The gradient, the clip and the shadow are shader effects; the software scene graph draws the
    // card with a plain top-to-bottom gradient instead.
    readonly property bool _effects: GraphicsInfo.api !== GraphicsInfo.Software
        && GraphicsInfo.api !== GraphicsInfo.Unknown

    implicitHeight: body.implicitHeight + 40

    DropShadow {
        anchors.fill: face
        source: face
        visible: card._effects
        horizontalOffset: 0
        verticalOffset: 6
        radius: 16
        samples: 33
        color: Qt.rgba(0.91, 0.36, 0.30, 0.35)
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 16
        gradient: Gradient {
            GradientStop { position: 0; color: card.topLeft }
            GradientStop { position: 1; color: card.bottomRight }
        }
        RoundedClip {
            anchors.fill: parent
            radius: 16
            visible: card._effects
            LinearGradient {
                anchors.fill: parent
                start: Qt.point(0, 0)
                end: Qt.point(width, height)
                gradient: Gradient {
                    GradientStop { position: 0; color: card.topLeft }
                    GradientStop { position: 1; color: card.bottomRight }
                }
            }
        }
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 6

        Text {
            text: "账户余额（元）"
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        Text {
            objectName: "walletBalance"
            Layout.fillWidth: true
            text: card.balanceText
            textFormat: Text.PlainText
            font.pixelSize: 36
            font.bold: true
            elide: Text.ElideRight
            color: "white"
        }
        Text {
            objectName: "walletFrozen"
            visible: card.frozenLine.length > 0
            text: card.frozenLine
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 12
            CardButton {
                objectName: "walletRecharge"
                iconName: "add"
                text: "充值"
                onClicked: card.rechargeClicked()
            }
            CardButton {
                objectName: "walletWithdraw"
                iconName: "arrow_upward"
                text: "提现"
                onClicked: card.withdrawClicked()
            }
        }
    }

    component CardButton: Button {
        id: button
        property string iconName
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 44
        topInset: 0
        bottomInset: 0
        hoverEnabled: true
        background: Rectangle {
            radius: 10
            color: Qt.rgba(1, 1, 1, button.pressed ? 0.32 : button.hovered ? 0.26 : 0.2)
        }
        contentItem: Item {
            implicitHeight: 24
            Row {
                anchors.centerIn: parent
                spacing: 6
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    name: button.iconName
                    color: "white"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: button.text
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    color: "white"
                }
            }
        }
    }
}
