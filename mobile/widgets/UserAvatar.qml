import QtQuick
import Tavro.Mobile

// The picture of a person or a conversation, or its initials (or an icon) on its avatar colour, with an
// optional presence dot. Exactly `size` × `size`.
Item {
    id: avatarView
    // Letters drawn when there is neither a picture nor an icon.
    property string initials
    // Background of the letters or the icon.
    property color color: "#3390EC"
    property real size: 40
    // Draw the presence dot; `online` alone draws nothing.
    property bool showPresence: false
    property bool online: false
    // AppIcon name drawn instead of the initials (a group icon for groups).
    property string icon
    // A picture address ("http://", "https://", "/uploads/") or a local file path.
    property string avatar
    // Corner radius; negative draws a circle.
    property real radius: -1

    readonly property bool pictureShown: picture.status === Image.Ready

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    // Also what shows while a picture is still loading, and in place of one that fails. A plain rounded
    // rectangle: most avatars show no picture, and a masked layer for each would cost an offscreen
    // texture and a shader in every list row.
    Rectangle {
        objectName: "avatarFallback"
        anchors.fill: parent
        radius: avatarView.radius < 0 ? width / 2 : avatarView.radius
        antialiasing: true
        color: avatarView.color
        visible: !avatarView.pictureShown

        Text {
            objectName: "avatarInitials"
            anchors.centerIn: parent
            visible: avatarView.icon.length === 0
            text: avatarView.initials
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: Math.max(1, avatarView.size * 0.36)
            font.weight: Font.DemiBold
        }
        Loader {
            anchors.centerIn: parent
            active: avatarView.icon.length > 0
            sourceComponent: AppIcon {
                objectName: "avatarIcon"
                width: avatarView.size * 0.45
                height: width
                name: avatarView.icon
                color: "white"
            }
        }
    }

    // The picture is clipped (and its mask made) only once it has loaded.
    RoundedClip {
        anchors.fill: parent
        circle: avatarView.radius < 0
        radius: Math.max(0, avatarView.radius)
        visible: avatarView.pictureShown

        Image {
            id: picture
            objectName: "avatarPicture"
            anchors.fill: parent
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize: Qt.size(Math.ceil(avatarView.size * 2), Math.ceil(avatarView.size * 2))
            // A remote value loads from its media address; anything else is a local file, which loads
            // off the event loop too, so a missing one simply ends in an error and the fallback.
            source: avatarView.avatar.length === 0 ? ""
                : Device.isRemoteMedia(avatarView.avatar) ? Device.mediaUrl(avatarView.avatar)
                : Device.localFileUrl(avatarView.avatar)
        }
    }

    Rectangle {
        objectName: "presenceDot"
        visible: avatarView.showPresence
        width: avatarView.size * 0.23
        height: width
        radius: width / 2
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: avatarView.online ? ChatColors.online : ChatColors.offline
        border.width: 2
        border.color: AppTheme.pageBackground
    }
}
