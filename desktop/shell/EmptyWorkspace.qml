import QtQuick
import QtQuick.Controls
import Tavro.Mobile

// A section's workspace while it has nothing to show: the section's background with its mark and
// name in the middle.
Rectangle {
    id: workspace
    // AppIcon name and title of the section.
    property string icon
    property string title

    color: AppTheme.pageBackground

    EmptyState {
        anchors.fill: parent
        icon: workspace.icon
        title: workspace.title
    }
}
