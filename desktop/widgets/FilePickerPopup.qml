import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// The window's own file picker, for platforms without a file dialog of their own: one folder at a
// time (home, pictures, up, or a typed location), folders first. A press makes a row current (with
// several to pick, a file also joins or leaves the choice; so does Space), Enter or a double click
// opens a folder or answers with the file, Backspace goes up; Escape, "取消" and a click outside
// answer nothing.
Popup {
    id: picker
    property string title: "选择文件"
    // Only picture files are listed.
    property bool imagesOnly: false
    // How many files may be chosen; 1 picks one.
    property int most: 1
    readonly property alias files: files

    // Emitted once, when the picker has closed: the chosen local paths in order, [] for none.
    signal answered(var paths)

    property var _paths: []
    function finish(paths) {
        if (paths.length === 0)
            return
        _paths = paths
        close()
    }
    function activate(row) {
        finish(files.activate(row))
    }

    anchors.centerIn: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(680, (parent ? parent.width : 680) - 48)
    height: Math.min(560, (parent ? parent.height : 560) - 48)
    padding: 0

    Overlay.modal: Rectangle {
        color: "#8A000000"
        Accessible.name: "关闭"
    }
    background: Elevated {
        color: AppTheme.surface
        radius: AppTheme.panelRadius
        elevation: 24
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }

    FileListModel {
        id: files
        imagesOnly: picker.imagesOnly
        most: picker.most
        onFolderChanged: {
            pathField.text = files.shownFolder
            list.currentIndex = list.count > 0 ? 0 : -1
            list.positionViewAtBeginning()
        }
    }
    Component.onCompleted: files.goTo(files.startFolder())
    onOpened: list.forceActiveFocus()
    onClosed: answered(_paths)

    contentItem: ColumnLayout {
        spacing: 0

        Text {
            objectName: "filePickerTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 16
            text: picker.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 18
            font.weight: Font.Medium
            color: AppTheme.surfaceForeground
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 16
            Layout.topMargin: 4
            spacing: 0
            IconButton {
                objectName: "filePickerUp"
                iconName: "arrow_upward"
                iconColor: AppTheme.surfaceForeground
                tooltip: "上一级"
                enabled: files.canGoUp
                focusPolicy: Qt.TabFocus
                onClicked: files.goUp()
            }
            IconButton {
                objectName: "filePickerHome"
                iconName: "home"
                iconColor: AppTheme.surfaceForeground
                tooltip: "主目录"
                focusPolicy: Qt.TabFocus
                onClicked: files.goTo(files.homeFolder)
            }
            IconButton {
                objectName: "filePickerPictures"
                visible: files.picturesFolder.length > 0
                iconName: "image"
                iconColor: AppTheme.surfaceForeground
                tooltip: "图片"
                focusPolicy: Qt.TabFocus
                onClicked: files.goTo(files.picturesFolder)
            }
            LineInput {
                id: pathField
                objectName: "filePickerPath"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                selectByMouse: true
                color: AppTheme.surfaceForeground
                placeholderText: "输入位置后按 Enter"
                placeholderTextColor: AppTheme.textFieldHint
                Accessible.name: "位置"
                onAccepted: {
                    const answer = files.activatePath(text)
                    if (answer.length > 0)
                        picker.finish(answer)
                    else if (files.problem.length === 0)
                        list.forceActiveFocus()
                }
            }
        }
        Text {
            objectName: "filePickerProblem"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            visible: files.problem.length > 0
            text: files.problem
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: AppTheme.error
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 8
            implicitHeight: 1
            color: AppTheme.divider
        }

        ListView {
            id: list
            objectName: "filePickerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: files
            activeFocusOnTab: true
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            // The rows mark the current one themselves: the hidden highlight neither slides nor grows.
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            ScrollBar.vertical: ScrollBar { }
            Accessible.role: Accessible.List
            Accessible.name: picker.title

            Keys.onReturnPressed: picker.activate(currentIndex)
            Keys.onEnterPressed: picker.activate(currentIndex)
            Keys.onSpacePressed: files.choose(currentIndex)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Backspace) {
                    files.goUp()
                    event.accepted = true
                }
            }

            delegate: ItemDelegate {
                id: row
                required property int index
                required property string name
                required property bool isFolder
                required property string detail
                required property bool chosen
                objectName: "fileRow_" + name
                width: ListView.view.width
                implicitHeight: 44
                focusPolicy: Qt.NoFocus
                leftPadding: 20
                rightPadding: 20
                Accessible.name: name
                Accessible.checkable: !isFolder && picker.most > 1
                Accessible.checked: chosen
                // With one file to pick, the current row is the one "打开" takes; with several, the
                // chosen rows are tinted and the current one is marked for the keyboard.
                readonly property bool marked: picker.most > 1 ? chosen : ListView.isCurrentItem
                background: Rectangle {
                    color: row.marked ? Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.16)
                         : row.ListView.isCurrentItem && list.activeFocus ? AppTheme.pressOverlay
                         : row.hovered ? AppTheme.hoverOverlay : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 12
                    AppIcon {
                        Layout.preferredWidth: 22
                        Layout.preferredHeight: 22
                        name: row.isFolder ? "folder" : picker.imagesOnly ? "image" : "insert_drive_file"
                        color: row.isFolder ? AppTheme.primary : AppTheme.secondaryText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.pixelSize: 14
                        color: AppTheme.surfaceForeground
                    }
                    Text {
                        text: row.detail
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: AppTheme.secondaryText
                    }
                    AppIcon {
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        visible: row.chosen && picker.most > 1
                        name: "check"
                        color: AppTheme.primary
                    }
                }
                onClicked: {
                    list.currentIndex = index
                    list.forceActiveFocus()
                    files.choose(index)
                }
                onDoubleClicked: picker.activate(index)
            }

            Text {
                objectName: "filePickerEmpty"
                anchors.centerIn: parent
                visible: list.count === 0
                text: !files.readable ? "无法打开此文件夹" : picker.imagesOnly ? "此文件夹中没有图片" : "此文件夹为空"
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: AppTheme.secondaryText
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppTheme.divider
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 12
            Layout.preferredHeight: 56
            spacing: 8
            Text {
                objectName: "filePickerCount"
                Layout.fillWidth: true
                visible: picker.most > 1
                text: "已选 " + files.chosen.length + "/" + picker.most
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: AppTheme.secondaryText
            }
            Item {
                Layout.fillWidth: true
                visible: picker.most === 1
            }
            TextButton {
                objectName: "filePickerCancel"
                text: "取消"
                focusPolicy: Qt.TabFocus
                onClicked: picker.close()
            }
            Button {
                objectName: "filePickerAccept"
                text: picker.most > 1 ? "确定" : "打开"
                highlighted: true
                // With one file to pick it acts on the current row: a folder opens, a file is taken.
                enabled: picker.most > 1 ? files.chosen.length > 0 : list.currentIndex >= 0
                focusPolicy: Qt.TabFocus
                onClicked: {
                    if (picker.most > 1)
                        picker.finish(files.chosen)
                    else
                        picker.activate(list.currentIndex)
                }
            }
        }
    }
}
