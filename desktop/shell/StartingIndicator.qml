import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The starting page's progress indicator, in a file of its own: a start that ends soon never shows
// it, and then does not load its type either.
BusyIndicator {
    objectName: "startingIndicator"
    running: true
}
