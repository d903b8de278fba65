import QtQuick
import Tavro.Mobile

// A payout method's mark wherever the methods appear: its icon in its colour on a circle of that
// colour at 15 %.
Rectangle {
    id: badge
    property color methodColor
    property string iconName
    property real size: 40

    width: size
    height: size
    radius: size / 2
    color: Qt.rgba(methodColor.r, methodColor.g, methodColor.b, 0.15)

    AppIcon {
        anchors.centerIn: parent
        width: 20
        height: 20
        name: badge.iconName
        color: badge.methodColor
    }
}
