import QtQuick
import Tavro.Mobile

// A voice note: a microphone, or a pause mark while this note plays, and its length. Only a remote
// note can play; there is one player for the whole program (VoicePlayback).
Item {
    id: voice
    property string messageId
    // The message content: a media address, or a local path that cannot be played.
    property string content
    // Length in seconds; negative when absent.
    property real seconds: -1
    property color textColor: ChatColors.bubbleText

    readonly property string address: content.length > 0 && Device.isRemoteMedia(content) ? Device.mediaUrl(content) : ""
    readonly property bool playing: address.length > 0 && VoicePlayback.currentId === messageId

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(24, row.implicitHeight)

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        AppIcon {
            objectName: "voiceIcon"
            // Read by tests and screen readers: which of the two marks shows.
            property string state: voice.playing ? "pause" : "mic"
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            name: voice.playing ? "pause" : "mic"
            color: AppTheme.primary
        }
        Text {
            objectName: "voiceLength"
            anchors.verticalCenter: parent.verticalCenter
            text: ChatFormat.voiceLength(voice.seconds)
            textFormat: Text.PlainText
            color: voice.textColor
            font.pixelSize: 15
        }
    }

    TapHandler {
        enabled: voice.address.length > 0
        onTapped: VoicePlayback.toggle(voice.messageId, voice.address)
    }
}
