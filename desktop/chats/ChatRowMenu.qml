import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The right-click menu of one conversation row. It goes when it closes.
Menu {
    id: chatMenu
    objectName: "chatMenu"
    property string chatId
    property bool pinned
    property bool muted
    property string _chosen: ""

    // Once, after the menu has closed on an entry: "pin", "mute", "clear" or "delete".
    signal chosen(string chatId, string value)

    MenuItem {
        objectName: "chatMenuPin"
        height: 48
        text: chatMenu.pinned ? "取消置顶" : "置顶"
        onTriggered: chatMenu._chosen = "pin"
    }
    MenuItem {
        objectName: "chatMenuMute"
        height: 48
        text: chatMenu.muted ? "取消静音" : "静音"
        onTriggered: chatMenu._chosen = "mute"
    }
    MenuItem {
        objectName: "chatMenuClear"
        height: 48
        text: "清空记录"
        onTriggered: chatMenu._chosen = "clear"
    }
    MenuItem {
        objectName: "chatMenuDelete"
        height: 48
        text: "删除会话"
        onTriggered: chatMenu._chosen = "delete"
    }

    onClosed: {
        const value = _chosen
        const id = chatId
        chatMenu.destroy()
        if (value.length > 0)
            chatMenu.chosen(id, value)
    }
}
