import QtQuick
import QtQuick.Controls.Material

ApplicationWindow {
    id: window
    title: "TAVRO"
    width: 1200
    height: 780
    minimumWidth: 960
    minimumHeight: 640
    visible: true
}
