import QtQuick
import Tavro.Mobile

// Three dots that rise one after another and drop together, in a rounded box at the left.
Item {
    id: indicator
    implicitWidth: box.width + 16
    implicitHeight: box.height + 8

    // 0 to 1 in 1200 ms, repeating from 0 while the indicator is on screen.
    property real phase: 0
    NumberAnimation on phase {
        from: 0
        to: 1
        duration: 1200
        loops: Animation.Infinite
        running: indicator.visible
    }

    Rectangle {
        id: box
        objectName: "typingBox"
        x: 8
        y: 4
        width: 60
        height: 36
        radius: 16
        color: ChatColors.typingBox

        Row {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 2
            spacing: 6
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    readonly property real t: Math.max(0, Math.min(1, 3 * indicator.phase - index))
                    width: 7
                    height: 7
                    radius: 3.5
                    color: ChatColors.accentBlue
                    opacity: 0.5 + 0.5 * t
                    transform: Translate { y: -4 * t }
                }
            }
        }
    }
}
