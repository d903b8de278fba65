pragma Singleton
import QtQuick

// The window's short messages, questions and hosted pages, reachable from every desktop view:
//   Dialogs.toast("已复制")
//   Dialogs.confirm({ title: "删除会话", message: "…", confirmText: "删除", danger: true },
//                   function (yes) { ... })
//   Dialogs.openMobilePage(groupCreatePage, { }, function (result) { ... })
// The window installs them by containing one DialogHost.
QtObject {
    // The window's DialogHost; it registers itself.
    property Item host: null
    // Shows a conversation in the chats section, for hosted pages that open one; the shell sets it.
    property var chatOpener: null

    // Shows `text` once as the window's floating snack bar for four seconds; texts queue.
    function toast(text) {
        if (host)
            host.toast(text)
    }

    // Asks a yes-or-no question; `callback(true)` only for the confirm button, false for "取消", a
    // click outside or Escape. `options`: title, message, confirmText (all required), danger (red
    // confirm text). Returns the dialog.
    function confirm(options, callback) {
        return host ? host.confirm(options, callback) : null
    }

    // Shows `page` (a Component or URL) with `properties` in a phone-sized modal panel with a navigator
    // of its own. `callback(result)` runs when the panel closes: with the first page's result when it
    // left, undefined after a click outside. Returns the panel.
    function openMobilePage(page, properties, callback) {
        return host ? host.openMobilePage(page, properties, callback) : null
    }
}
