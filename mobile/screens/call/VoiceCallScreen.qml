import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// The full-window page of the one call in progress: who calls or is called, the state in words, the
// talk time, both sides' video for a video call, and the buttons. Opened with the session id of the
// call it shows; it leaves by itself once that call has ended, been dropped or replaced.
Page {
    id: screen
    objectName: "voiceCallScreen"
    // The session id of the call this page shows.
    property string sessionId
    readonly property alias model: vm

    background: Rectangle { color: "#1C1C1E" }

    VoiceCallScreenModel {
        id: vm
        provider: ImProvider
        sessionId: screen.sessionId
        // Only this page goes, wherever it is in its navigator.
        onCloseRequested: {
            const nav = screen.StackView.view
            if (nav && nav.removePage)
                nav.removePage(screen)
        }
    }

    // A round button with its label under it.
    component RoundBtn: Column {
        id: btn
        property color fill
        property string icon
        property string label
        signal tapped()
        spacing: 8
        width: 64
        Rectangle {
            objectName: btn.objectName + "Circle"
            width: 64
            height: 64
            radius: 32
            color: btn.fill
            AppIcon {
                anchors.centerIn: parent
                width: 28
                height: 28
                name: btn.icon
                color: "white"
            }
            Rectangle {
                anchors.fill: parent
                radius: 32
                color: "white"
                opacity: tap.pressed ? 0.2 : 0
            }
            MouseArea {
                id: tap
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: btn.tapped()
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: btn.label
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 12
        }
    }

    // An empty place where a button is not offered, so the hang-up button keeps its position.
    component Gap: Item { width: 64; height: 64 }

    // The places of the row spread evenly: the same gap before the first, between each two and after
    // the last.
    component Actions: Item {
        implicitHeight: places.implicitHeight
        Row {
            id: places
            objectName: "callActions"
            readonly property int count: vm.incomingActions ? 2 : 4
            spacing: Math.max(0, (parent.width - count * 64) / (count + 1))
            x: spacing
            RoundBtn {
                objectName: "rejectButton"
                visible: vm.incomingActions
                fill: "#E53935"
                icon: "call_end"
                label: "拒绝"
                onTapped: vm.reject()
            }
            RoundBtn {
                objectName: "acceptButton"
                visible: vm.incomingActions
                fill: "#43A047"
                icon: "call"
                label: "接听"
                onTapped: vm.accept()
            }
            Loader {
                visible: !vm.incomingActions
                sourceComponent: vm.showMute ? muteButton : gap
            }
            Loader {
                visible: !vm.incomingActions
                sourceComponent: vm.showVideoControls ? cameraButton : gap
            }
            RoundBtn {
                objectName: "hangupButton"
                visible: !vm.incomingActions
                fill: "#E53935"
                icon: "call_end"
                label: "挂断"
                onTapped: vm.hangup()
            }
            Loader {
                visible: !vm.incomingActions
                sourceComponent: vm.showVideoControls ? flipButton : gap
            }
        }
    }

    Component {
        id: gap
        Gap {}
    }
    Component {
        id: muteButton
        RoundBtn {
            objectName: "muteButton"
            fill: vm.muted ? Qt.rgba(1, 1, 1, 0.24) : Qt.rgba(1, 1, 1, 0.12)
            icon: vm.muted ? "mic_off" : "mic"
            label: vm.muted ? "取消静音" : "静音"
            onTapped: vm.toggleMute()
        }
    }
    Component {
        id: cameraButton
        RoundBtn {
            objectName: "cameraButton"
            fill: vm.cameraOn ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.24)
            icon: vm.cameraOn ? "videocam" : "videocam_off"
            label: vm.cameraOn ? "关摄像头" : "开摄像头"
            onTapped: vm.toggleCamera()
        }
    }
    Component {
        id: flipButton
        RoundBtn {
            objectName: "flipButton"
            fill: Qt.rgba(1, 1, 1, 0.12)
            icon: "switch_camera"
            label: "翻转"
            onTapped: vm.flipCamera()
        }
    }

    // No call for this page (any more): a progress indicator until the ticker closes it.
    BusyIndicator {
        objectName: "callWaiting"
        anchors.centerIn: parent
        visible: !vm.shown
        running: visible
        Material.accent: "white"
    }

    ColumnLayout {
        objectName: "plainLayout"
        anchors.fill: parent
        visible: vm.shown && !vm.videoLayout
        spacing: 0

        Item { Layout.fillHeight: true }
        UserAvatar {
            objectName: "callAvatar"
            Layout.alignment: Qt.AlignHCenter
            size: 96
            initials: vm.avatarInitials
            color: vm.avatarColor
            avatar: vm.avatarUrl
            icon: vm.isGroup ? "group" : ""
        }
        Text {
            objectName: "callName"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            Layout.maximumWidth: screen.width - 48
            text: vm.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }
        Flow {
            objectName: "joinedAvatars"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            Layout.maximumWidth: Math.min(screen.width - 48, 8 * 36 + 7 * 8)
            visible: vm.isGroup && vm.joinedMembers.count > 0
            spacing: 8
            Repeater {
                model: vm.joinedMembers
                delegate: UserAvatar {
                    required property string memberLetters
                    required property color memberColor
                    required property string memberAvatar
                    size: 36
                    initials: memberLetters
                    color: memberColor
                    avatar: memberAvatar
                }
            }
        }
        Text {
            objectName: "callStatus"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            text: vm.statusText
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 16
        }
        Text {
            objectName: "callError"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.maximumWidth: screen.width - 48
            visible: text.length > 0
            text: vm.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "#FFAB40"
            font.pixelSize: 14
        }
        Item { Layout.fillHeight: true }
        Actions {
            Layout.fillWidth: true
            visible: !vm.videoLayout
        }
        Item { Layout.preferredHeight: 48 }
    }

    Item {
        objectName: "videoLayout"
        anchors.fill: parent
        visible: vm.shown && vm.videoLayout

        Loader {
            objectName: "videoStage"
            anchors.fill: parent
            active: parent.visible
            sourceComponent: VideoStage {
                model: vm
            }
        }
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: vm.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "videoStatus"
                    text: vm.statusText
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
            }
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                text: vm.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFAB40"
            }
            Item { Layout.fillHeight: true }
            Actions {
                Layout.fillWidth: true
                visible: vm.videoLayout
            }
            Item { Layout.preferredHeight: 20 }
        }
    }
}
