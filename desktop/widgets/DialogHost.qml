import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile

// Installs Dialogs for its window: put one in the window's content. Toasts float above every panel
// and dialog; panels and dialogs stack in the order they open.
Item {
    id: host
    anchors.fill: parent

    readonly property alias toastText: toastQueue.current
    // How long a toast shows, in milliseconds.
    property int toastDuration: 4000

    function toast(text) {
        toastQueue.show(text, toastDuration)
    }

    // The dialog and the panel load their types when first asked for, not with the window.
    property Component _confirmComponent: null
    property Component _panelComponent: null
    function _component(file) {
        const component = Qt.createComponent(Qt.resolvedUrl(file), Component.PreferSynchronous, host)
        if (component.status === Component.Error)
            console.warn(component.errorString())
        return component
    }

    function confirm(options, callback) {
        const o = options || {}
        if (!_confirmComponent)
            _confirmComponent = _component("ConfirmDialog.qml")
        const dialog = _confirmComponent.createObject(host, {
            title: o.title || "",
            message: o.message || "",
            confirmText: o.confirmText || "",
            danger: o.danger === true,
            objectName: "confirmDialog"
        })
        dialog.answered.connect(function (yes) {
            dialog.destroy()
            if (callback)
                callback(yes)
        })
        dialog.open()
        return dialog
    }

    function openMobilePage(page, properties, callback) {
        if (!_panelComponent)
            _panelComponent = _component("MobilePanel.qml")
        const panel = _panelComponent.createObject(host, { page: page, pageProperties: properties || {} })
        panel.finished.connect(function (result) {
            panel.destroy()
            if (callback)
                callback(result)
        })
        panel.open()
        return panel
    }

    // Shows the window's file picker: the platform's own dialog where it has one, ours elsewhere.
    // `options`: title, imagesOnly (pictures only), most (how many files may be chosen; 1 by default).
    // `callback(paths)` runs once, when it has closed: the chosen local paths in order, [] for none.
    // Returns the picker.
    property Component _pickerComponent: null
    function pickFiles(options, callback) {
        const o = options || {}
        if (!_pickerComponent)
            _pickerComponent = _component(FilePickerHost.systemDialog ? "SystemFileDialog.qml" : "FilePickerPopup.qml")
        const properties = {
            title: o.title || "选择文件",
            imagesOnly: o.imagesOnly === true,
            most: Math.max(1, o.most || 1),
            objectName: "filePicker"
        }
        const picker = _pickerComponent.createObject(host, properties)
        picker.answered.connect(function (paths) {
            picker.destroy()
            if (callback)
                callback(paths)
        })
        picker.open()
        return picker
    }
    // A pick that C++ asked for (FilePicker::current()).
    function pickFor(ticket, options) {
        pickFiles(options, function (paths) { FilePickerHost.answer(ticket, paths) })
    }

    Component.onCompleted: {
        Dialogs.host = host
        FilePickerHost.addHost(host)
        Layers.watch(Overlay.overlay)
        // The tooltips of every page, hosted ones included, show above the layer they belong to.
        Layers.track(ToolTip.toolTip, Layers.Tip)
    }
    Component.onDestruction: {
        if (Dialogs.host === host)
            Dialogs.host = null
    }

    SnackBarQueue {
        id: toastQueue
    }

    // Only as large as the bar, so the window behind stays usable.
    Popup {
        id: toastPopup
        objectName: "toastPopup"
        // The toast bar serves every session; a sign-out leaves it showing (its notice included).
        readonly property bool keepsAcrossSessions: true
        readonly property int layerBand: Layers.Toast
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: null
        visible: toastBar.opacity > 0
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height - 24 : 0
        contentItem: SnackBar {
            id: toastBar
            objectName: "toastBar"
            property string shownText
            text: shownText
            maxWidth: host.width - 48
            opacity: toastQueue.showing ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
            Connections {
                target: toastQueue
                function onCurrentChanged() {
                    if (toastQueue.current.length > 0)
                        toastBar.shownText = toastQueue.current
                }
            }
        }
    }
}
