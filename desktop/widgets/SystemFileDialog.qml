import QtQuick
import QtQuick.Dialogs
import Tavro.Mobile

// The platform's own open-file dialog, for the platforms that have one; FilePickerPopup elsewhere.
FileDialog {
    id: dialog
    // Only picture files are offered.
    property bool imagesOnly: false
    // How many files may be chosen; 1 picks one. The dialog cannot cap a larger choice: FilePickerHost
    // keeps the first ones.
    property int most: 1

    // Emitted once: the chosen local paths in order, [] for none.
    signal answered(var paths)

    fileMode: most > 1 ? FileDialog.OpenFiles : FileDialog.OpenFile
    nameFilters: imagesOnly ? [FilePickerHost.pictureFilter] : []
    onAccepted: answered(FilePickerHost.localPaths(most > 1 ? selectedFiles : [selectedFile]))
    onRejected: answered([])
}
