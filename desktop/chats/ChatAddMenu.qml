import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The add menu of the conversation column. It goes when it closes.
Menu {
    id: addMenu
    objectName: "addMenu"
    // "chat", "group" or "qr", as an entry is triggered.
    signal chosen(string value)

    MenuItem { objectName: "addChat"; text: "发起聊天"; onTriggered: addMenu.chosen("chat") }
    MenuItem { objectName: "addGroup"; text: "新建群聊"; onTriggered: addMenu.chosen("group") }
    MenuItem { objectName: "addQr"; text: "我的二维码"; onTriggered: addMenu.chosen("qr") }
    onClosed: addMenu.destroy()
}
