import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// The red packet of a tapped message: who sent it and the greeting, "開" while it can be claimed, the
// outcome in words and who claimed how much. The opener creates it, opens it and destroys it after
// `finished`.
Popup {
    id: dialog
    objectName: "redPacketDialog"
    required property string chatId
    required property string messageId
    readonly property alias model: vm

    signal finished()

    readonly property color softWhite: Qt.rgba(1, 1, 1, 0.7)

    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(360, (parent ? parent.width : 400) - 80)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    onClosed: finished()
    // The detail is fetched once the dialog shows, so the first frame is the packet as the message has it.
    onOpened: vm.start()

    Overlay.modal: Rectangle {
        color: "#8A000000"
        Accessible.name: "关闭"
    }
    background: Item { }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
        NumberAnimation { property: "scale"; from: 0.92; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }

    RedPacketDialogModel {
        id: vm
        chatId: dialog.chatId
        messageId: dialog.messageId
    }

    contentItem: Rectangle {
        objectName: "packetDialogCard"
        implicitHeight: card.implicitHeight + 48
        radius: 16
        gradient: Gradient {
            GradientStop { position: 0; color: "#E85D4C" }
            GradientStop { position: 1; color: "#D4382A" }
        }

        Column {
            id: card
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 0

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 56
                radius: 28
                color: Qt.rgba(1, 1, 1, 0.24)
                Text {
                    objectName: "senderInitials"
                    anchors.centerIn: parent
                    text: vm.senderInitials
                    textFormat: Text.PlainText
                    color: "white"
                    font.bold: true
                    font.pixelSize: 20
                }
            }
            Item { width: 1; height: 12 }
            Text {
                objectName: "senderLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: vm.senderLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 16
            }
            Item { width: 1; height: 8 }
            Text {
                objectName: "greeting"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: vm.greeting
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: dialog.softWhite
                font.pixelSize: 14
            }
            Item { width: 1; height: 24 }

            // "開" while the packet can be claimed.
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: vm.canOpen
                width: 80
                height: 80
                Elevated {
                    anchors.fill: parent
                    radius: 40
                    elevation: 6
                    color: "#F5D76E"
                }
                Text {
                    anchors.centerIn: parent
                    text: "開"
                    textFormat: Text.PlainText
                    color: "#8B4513"
                    font.pixelSize: 32
                    font.bold: true
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 40
                    color: "white"
                    opacity: openTap.pressed ? 0.2 : openHover.hovered ? 0.08 : 0
                }
                TapHandler {
                    id: openTap
                    objectName: "openTap"
                    onTapped: vm.open()
                }
                HoverHandler {
                    id: openHover
                    cursorShape: Qt.PointingHandCursor
                }
                Accessible.role: Accessible.Button
                Accessible.name: "開"
                objectName: "openButton"
            }

            // The outcome, once "開" is gone.
            Column {
                objectName: "outcome"
                visible: !vm.canOpen
                width: parent.width
                spacing: 8
                AppIcon {
                    objectName: vm.checkMark ? "checkIcon" : "infoIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !vm.opening
                    width: 48
                    height: 48
                    name: vm.checkMark ? "check_circle" : "info"
                    color: "white"
                }
                BusyIndicator {
                    objectName: "openingIndicator"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: vm.opening
                    running: vm.opening
                    width: 48
                    height: 48
                    Material.accent: "white"
                }
                Text {
                    objectName: "resultText"
                    visible: !vm.opening
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: vm.resultText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 22
                    font.bold: true
                }
                Text {
                    objectName: "allClaimedLine"
                    visible: vm.allClaimedLine && !vm.opening
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "红包已被领完"
                    textFormat: Text.PlainText
                    color: dialog.softWhite
                    font.pixelSize: 13
                }
            }

            Item { width: 1; height: 16; visible: vm.claimsShown }
            Item {
                objectName: "claimList"
                visible: vm.claimsShown
                width: parent.width
                height: vm.claims.count === 0 ? noClaims.implicitHeight : Math.min(claimView.contentHeight, 160)
                Text {
                    id: noClaims
                    objectName: "noClaims"
                    visible: vm.claims.count === 0
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "还没有人领取"
                    textFormat: Text.PlainText
                    color: dialog.softWhite
                    font.pixelSize: 13
                }
                ListView {
                    id: claimView
                    objectName: "claimView"
                    // No current item: its hidden highlight would slide after each change, a frame at a time.
                    currentIndex: -1
                    anchors.fill: parent
                    visible: vm.claims.count > 0
                    clip: true
                    spacing: 6
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds
                    model: vm.claims
                    ScrollBar.vertical: ScrollBar { policy: claimView.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                    delegate: Item {
                        required property int index
                        required property string name
                        required property string amountText
                        objectName: "claimRow" + index
                        width: claimView.width
                        height: Math.max(nameText.implicitHeight, amount.implicitHeight)
                        Text {
                            id: nameText
                            objectName: "claimName"
                            anchors.left: parent.left
                            anchors.right: amount.left
                            anchors.rightMargin: 8
                            text: parent.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: "white"
                            font.pixelSize: 14
                        }
                        Text {
                            id: amount
                            objectName: "claimAmount"
                            anchors.right: parent.right
                            text: parent.amountText
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }

            Item { width: 1; height: 8 }
            Button {
                objectName: "closeButton"
                anchors.horizontalCenter: parent.horizontalCenter
                flat: true
                text: "关闭"
                Material.foreground: dialog.softWhite
                onClicked: dialog.close()
            }
        }
    }
}
