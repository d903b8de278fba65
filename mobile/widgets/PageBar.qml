import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// The flat top bar of a full-page screen: a back arrow (unless the page is its navigator's first
// page), the title on the left, and the actions given as children on the right.
ToolBar {
    id: bar
    // The page this bar belongs to; the back arrow closes it.
    property Item page
    property string title
    // Centres the title between the bar's ends.
    property bool centerTitle: false
    property color barColor: AppTheme.appBarBackground
    property color foregroundColor: AppTheme.appBarForeground
    // Raised to the scrolled elevation while content scrolls under the bar.
    property bool scrolledUnder: false
    // Shown when the page has something below it in its navigator.
    property bool backVisible: page !== null && page.navigator !== null && page.navigator !== undefined
        && !page.navigator.isFirstPage(page)
    default property alias actions: actionRow.data

    signal backRequested()

    implicitHeight: AppTheme.appBarHeight
    Material.foreground: foregroundColor
    Material.elevation: 0
    onBackRequested: {
        if (page && page.close)
            page.close(undefined)
    }

    background: Rectangle {
        color: bar.barColor
        ThinDivider {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: bar.scrolledUnder
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.backVisible ? 4 : 16
        anchors.rightMargin: 4
        spacing: 0

        IconButton {
            objectName: "pageBarBack"
            visible: bar.backVisible
            iconName: "arrow_back"
            iconColor: bar.foregroundColor
            tooltip: "返回"
            onClicked: bar.backRequested()
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: bar.backVisible ? 12 : 0
            text: bar.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            horizontalAlignment: bar.centerTitle ? Text.AlignHCenter : Text.AlignLeft
            color: bar.foregroundColor
            font.pixelSize: 20
            font.weight: Font.Medium
            verticalAlignment: Text.AlignVCenter
        }
        RowLayout {
            id: actionRow
            spacing: 0
        }
    }
}
