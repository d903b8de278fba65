pragma Singleton
import QtQuick

// The questions and editors that pages about people open from any view:
//   PeopleDialogs.ask(view, { title: "拉黑", message: "…", confirmText: "拉黑", danger: true },
//                     function (yes) { ... })
// (`filled: true` draws the confirm label as a filled button.)
//   PeopleDialogs.editRemark(view, userId, function (message) { showSnack(message) })
// Each is made as a child of `view`, so it is gone together with the view that asked.
QtObject {
    // Made on first use from their files: a singleton of the module cannot name the module's types.
    property Component _askComponent: null
    property Component _remarkComponent: null

    function _component(name) {
        const component = Qt.createComponent(Qt.resolvedUrl(name))
        if (component.status === Component.Error)
            console.warn(component.errorString())
        return component
    }

    function ask(view, options, callback) {
        if (!_askComponent)
            _askComponent = _component("AskDialog.qml")
        const dialog = _askComponent.createObject(view, {
            title: options.title, message: options.message,
            confirmText: options.confirmText, danger: options.danger === true, filled: options.filled === true,
            cancelText: options.cancelText || "取消"
        })
        dialog.answered.connect(function (yes) {
            dialog.destroy()
            if (callback)
                callback(yes)
        })
        dialog.open()
        return dialog
    }

    // Nothing at all happens for oneself, for someone who is not a friend or for an unknown user.
    function editRemark(view, userId, report) {
        if (!_remarkComponent)
            _remarkComponent = _component("FriendRemarkDialog.qml")
        const dialog = _remarkComponent.createObject(view, { userId: userId, report: report })
        if (!dialog.model.available) {
            dialog.destroy()
            return null
        }
        dialog.open()
        return dialog
    }
}
