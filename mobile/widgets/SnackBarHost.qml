import QtQuick
import Tavro.Mobile

// Floating snack bars over a page: `host.show("已保存到相册")`, 4 seconds unless a duration is given.
// Fill the page with it; it takes no input outside the bar.
Item {
    id: host
    property int defaultDuration: 4000
    property real bottomMargin: 24
    readonly property string currentText: queue.current

    function show(text, duration) {
        queue.show(text, duration === undefined ? defaultDuration : duration)
    }
    function dismiss() {
        queue.dismiss()
    }

    z: 100

    SnackBarQueue {
        id: queue
    }

    SnackBar {
        id: bar
        objectName: "snackBar"
        property string shownText
        text: shownText
        maxWidth: host.width - 48
        anchors.horizontalCenter: parent.horizontalCenter
        y: host.height - height - host.bottomMargin + (queue.showing ? 0 : 12)
        opacity: queue.showing ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        Connections {
            target: queue
            // Keep the leaving text while the bar fades.
            function onCurrentChanged() {
                if (queue.current.length > 0)
                    bar.shownText = queue.current
            }
        }
    }
}
