import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// Writing a moment: a text of at most 1000 characters and up to nine photos, "发表" while there is
// something to publish. Leaving with content asks "退出此次编辑？" first, whichever way it is left:
// "取消", Escape, or a click outside the panel that hosts the page.
ScreenPage {
    id: page
    objectName: "publishMomentScreen"
    barVisible: false

    readonly property alias model: vm
    readonly property color green: "#07C160"
    readonly property color pageColor: AppTheme.isDark ? "#111111" : "#FFFFFF"
    readonly property url previewPage: Qt.resolvedUrl("PhotoPreviewPage.qml")

    // Read by the hosting panel: while set, its Escape and outside clicks call requestLeave() instead
    // of closing, unless one of this page's own popups is open (which those close first).
    readonly property bool leaveGuarded: vm.canPublish
    readonly property bool popupOpen: addSheet.visible || _question !== null
    function requestLeave() {
        onCancel()
    }

    property var _question: null

    function onCancel() {
        if (!vm.canPublish) {
            page.close(undefined)
            return null
        }
        if (_question)
            return _question
        _question = PeopleDialogs.ask(page, { title: "退出此次编辑？", message: "退出后内容将不会保存",
                                              cancelText: "继续编辑", confirmText: "退出", danger: true },
                                      function (yes) {
                                          page._question = null
                                          if (yes)
                                              page.close(undefined)
                                      })
        return _question
    }
    // The field grows with its text and the page scrolls, so the page follows the caret: what is
    // being typed stays in sight, also on the line just made by Return.
    function _followCaret() {
        const area = thought.area
        if (!area.activeFocus)
            return
        const caret = area.cursorRectangle
        const top = area.mapToItem(content, caret.x, caret.y).y
        const bottom = top + caret.height + 8
        const most = Math.max(0, body.contentHeight - body.height)
        if (bottom > body.contentY + body.height)
            body.contentY = Math.min(most, bottom - body.height)
        else if (top < body.contentY)
            body.contentY = Math.max(0, top - 8)
    }
    Connections {
        target: thought.area
        // After the field has grown for the new line.
        function onCursorRectangleChanged() { Qt.callLater(page._followCaret) }
    }

    function showAddSheet() {
        thought.area.focus = false
        addSheet.open()
    }
    function previewImages(index) {
        return Nav.push(page, previewPage, { sources: vm.photoSources, index: index }, null)
    }

    background: Rectangle { color: page.pageColor }
    Keys.onEscapePressed: event => {
        page.onCancel()
        event.accepted = true
    }

    PublishMomentModel {
        id: vm
        provider: ImProvider
        onSnack: text => page.showSnack(text)
        onPublished: page.close(undefined)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The bar: "取消" on the left, "发表" on the right, no title.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: AppTheme.appBarHeight
            TextButton {
                objectName: "publishCancel"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "取消"
                font.pixelSize: 16
                textColor: AppTheme.surfaceForeground
                enabled: !vm.publishing
                onClicked: page.onCancel()
            }
            Button {
                id: publishButton
                objectName: "momentPublish"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 58
                implicitHeight: 32
                topInset: 0
                bottomInset: 0
                padding: 0
                enabled: vm.canPublish && !vm.publishing
                onClicked: vm.publish()
                background: Rectangle {
                    radius: 4
                    color: vm.canPublish || vm.publishing ? page.green : (AppTheme.isDark ? "#3A3A3C" : "#E5E5EA")
                }
                contentItem: Item {
                    Label {
                        anchors.centerIn: parent
                        visible: !vm.publishing
                        text: "发表"
                        font.pixelSize: 15
                        font.weight: Font.Medium
                        color: vm.canPublish ? "white" : AppTheme.disabledText
                    }
                    BusyIndicator {
                        objectName: "publishBusy"
                        anchors.centerIn: parent
                        visible: vm.publishing
                        running: visible
                        width: 20
                        height: 20
                        padding: 0
                        Material.accent: "white"
                    }
                }
            }
        }

        Flickable {
            id: body
            objectName: "publishBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: content.implicitHeight + 28
            boundsBehavior: Flickable.StopAtBounds
            // Dragging the body puts the keyboard focus away.
            onMovementStarted: thought.area.focus = false
            ScrollBar.vertical: ScrollBar { }

            ColumnLayout {
                id: content
                x: 16
                width: body.width - 32
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    AddTile {
                        objectName: "bigAddTile"
                        visible: vm.photoCount === 0
                        edge: 108
                        Layout.alignment: Qt.AlignTop
                        onTapped: page.showAddSheet()
                    }
                    // Grows with the text; the page scrolls.
                    LinesField {
                        id: thought
                        objectName: "thoughtField"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredHeight: implicitHeight
                        focus: true
                        hint: "这一刻的想法..."
                        font.pixelSize: 17
                        lineFactor: 1.4
                        Material.accent: page.green
                        minLines: vm.photoCount === 0 ? 4 : 3
                        maxLines: 2147483647
                        maxLength: vm.maxTextLength
                        text: vm.text
                        onTextChanged: {
                            if (vm.text !== text)
                                vm.text = text
                        }
                    }
                }

                Flow {
                    id: grid
                    objectName: "photoGrid"
                    visible: vm.photoCount > 0
                    Layout.fillWidth: true
                    spacing: 5
                    readonly property real tile: vm.tileEdge(width)
                    Repeater {
                        model: vm.photos
                        delegate: Rectangle {
                            id: cell
                            required property string source
                            required property int index
                            objectName: "photoCell_" + index
                            width: grid.tile
                            height: grid.tile
                            radius: 4
                            clip: true
                            color: AppTheme.isDark ? "#2C2C2E" : "#F2F2F2"
                            Image {
                                objectName: "photoImage"
                                anchors.fill: parent
                                source: cell.source
                                fillMode: Image.PreserveAspectCrop
                                sourceSize.width: 240
                                sourceSize.height: 240
                            }
                            TapHandler { onTapped: page.previewImages(cell.index) }
                            Rectangle {
                                objectName: "photoRemove"
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.margins: 4
                                width: 20
                                height: 20
                                radius: 2
                                color: "#8C000000"
                                AppIcon {
                                    anchors.centerIn: parent
                                    width: 14
                                    height: 14
                                    name: "close"
                                    color: "white"
                                }
                                TapHandler { onTapped: vm.removeAt(cell.index) }
                            }
                        }
                    }
                    AddTile {
                        objectName: "gridAddTile"
                        visible: vm.photoCount < 9
                        edge: grid.tile
                        onTapped: page.showAddSheet()
                    }
                }
            }
        }
    }

    ActionSheet {
        id: addSheet
        objectName: "photoSourceSheet"
        entries: [{ value: "camera", label: "拍摄" }, { value: "album", label: "从手机相册选择" }]
        onChosen: value => vm.pick(value === "camera")
    }

    component AddTile: Rectangle {
        property real edge: 108
        signal tapped()
        width: edge
        height: edge
        Layout.preferredWidth: edge
        Layout.preferredHeight: edge
        radius: 4
        color: AppTheme.isDark ? "#2C2C2E" : "#F2F2F2"
        AppIcon {
            anchors.centerIn: parent
            width: 32
            height: 32
            name: "photo_camera"
            color: AppTheme.secondaryText
        }
        TapHandler { onTapped: parent.tapped() }
    }
}
