import QtQuick
import Tavro.Mobile

// Both sides' video of a call, chosen by the media back-end the call joined: the remote picture fills
// the stage and the local one is an inset at the top right.
Item {
    id: stage
    required property VoiceCallScreenModel model

    Rectangle {
        anchors.fill: parent
        color: "#1C1C1E"
    }

    // The room engine draws into native views of its own; each one tells the media session its id once
    // it exists.
    component EngineView: Rectangle {
        property bool local: false
        color: "black"
        Component.onCompleted: local ? stage.model.attachLocalView() : stage.model.attachRemoteView()
    }
    component WaitingBox: Rectangle {
        color: "#2A2A2E"
        Text {
            anchors.centerIn: parent
            text: "等待对方画面…"
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }
    component CameraOffBox: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.54)
        AppIcon {
            anchors.centerIn: parent
            name: "videocam_off"
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }
    // A video picture of the room or the meeting bridge.
    component Picture: Rectangle {
        color: "#2A2A2E"
    }

    Loader {
        objectName: "remoteVideo"
        anchors.fill: parent
        sourceComponent: stage.model.stage === "trtc" ? remoteEngine
            : stage.model.remoteVideoShown ? remotePicture : waiting
    }
    Loader {
        id: localVideo
        objectName: "localVideo"
        x: parent.width - width - 16
        y: 72
        width: 110
        height: 160
        sourceComponent: !stage.model.cameraOn ? cameraOff
            : stage.model.stage === "trtc" ? localEngine
            : stage.model.localVideoShown ? localPicture : cameraOff
        layer.enabled: false
        clip: true
    }
    // The inset's edge: without it the own picture merges with a remote picture or waiting box of
    // the same tone.
    Rectangle {
        x: localVideo.x
        y: localVideo.y
        width: localVideo.width
        height: localVideo.height
        radius: 12
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.16)
        border.width: 1
    }

    Component { id: remoteEngine; EngineView { objectName: "remoteEngineView" } }
    Component { id: localEngine; EngineView { objectName: "localEngineView"; local: true; radius: 12 } }
    Component { id: remotePicture; Picture { objectName: "remotePicture" } }
    Component { id: localPicture; Picture { objectName: "localPicture"; radius: 12 } }
    Component { id: waiting; WaitingBox { objectName: "waitingBox" } }
    Component { id: cameraOff; CameraOffBox { objectName: "cameraOffBox"; radius: 12 } }
}
