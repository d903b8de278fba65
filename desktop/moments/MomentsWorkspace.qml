import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile
import Tavro.Desktop

// The moments section: a bar with the publish button, then the feed as cards with likes, comments and
// replies. The rules live in MomentsWorkspaceModel; this file is layout.
Rectangle {
    id: workspace
    objectName: "momentsWorkspace"
    color: AppTheme.pageBackground

    // The publishing page (Component or URL) opened in the window's panel; none hides nothing but
    // makes the button do nothing.
    property var publishScreen: null
    readonly property alias model: vm

    MomentsWorkspaceModel {
        id: vm
        provider: ImProvider
        onToast: text => Dialogs.toast(text)
    }

    // The one-line question of comments and replies; `callback(text)` gets the trimmed answer, or
    // nothing for "取消", Escape or a click outside.
    function ask(title, callback) {
        askDialog.title = title
        askDialog.callback = callback
        askField.text = ""
        askDialog.open()
    }

    // The viewer covers the window from the root navigator, the nearest one of the section.
    function openImage(source) {
        return ImageViewer.openImageViewer(workspace, source)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Label {
                text: "朋友圈"
                font.pixelSize: 20
                font.bold: true
                color: AppTheme.surfaceForeground
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "publishButton"
                text: "✎  发布"
                highlighted: true
                onClicked: if (workspace.publishScreen) Dialogs.openMobilePage(workspace.publishScreen, {}, function () {})
            }
        }
        ThinDivider {
            Layout.fillWidth: true
        }

        ListView {
            id: list
            objectName: "momentsList"
            // No current item: its hidden highlight would slide after each change, a frame at a time.
            currentIndex: -1
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: vm.feed
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar { }
            onContentYChanged: vm.listMoved(contentHeight, height, contentY - originY)
            onDragEnded: if (contentY - originY < -60) vm.refresh()

            header: Item {
                width: list.width
                height: vm.refreshing ? 40 : 0
                BusyIndicator { anchors.centerIn: parent; running: vm.refreshing; visible: running; height: 32 }
            }
            footer: Item {
                width: list.width
                height: 48
                BusyIndicator { anchors.centerIn: parent; running: vm.olderLoading; visible: running; height: 32 }
            }

            delegate: MomentCard {
                width: list.width
                onLikeClicked: vm.toggleLike(postId)
                onCommentClicked: workspace.ask("评论", text => vm.comment(postId, text))
                onReplyClicked: (authorId) => workspace.ask(vm.replyTitle(authorId), text => vm.reply(postId, authorId, text))
                onCommentHeld: (commentId) => vm.deleteComment(postId, commentId)
                onImageClicked: (source) => workspace.openImage(source)
                onDeleteClicked: Dialogs.confirm({ title: "删除动态", message: "删除后好友将看不到这条动态。",
                                                   confirmText: "删除", danger: true },
                                                 yes => { if (yes) vm.deletePost(postId) })
            }
        }
    }

    // A list that can still be pulled to refresh when it is empty.
    Flickable {
        objectName: "emptyFeed"
        visible: vm.empty
        anchors.fill: parent
        anchors.topMargin: 57
        contentHeight: height + 1
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < -60) vm.refresh()
        Column {
            width: parent.width
            Item { width: 1; height: 80 }
            EmptyState {
                width: parent.width
                height: 200
                icon: "image"
                title: "暂无动态"
                subtitle: "发一条吧"
            }
        }
    }

    Dialog {
        id: askDialog
        objectName: "askDialog"
        property var callback: null
        anchors.centerIn: parent
        width: Math.min(420, workspace.width - 48)
        modal: true
        onOpened: askField.area.forceActiveFocus()
        onClosed: callback = null
        // Up to three lines high; a longer comment scrolls inside and is sent whole.
        contentItem: Item {
            implicitHeight: askField.implicitHeight + 10
            LinesField {
                id: askField
                objectName: "askField"
                width: parent.width
                height: implicitHeight
                hint: "说点什么"
                maxLines: 3
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: askField.area.activeFocus ? 2 : 1
                color: askField.area.activeFocus ? AppTheme.primary : AppTheme.divider
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "askCancel"
                text: "取消"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "askSend"
                text: "发送"
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: {
            const answer = askField.text.trim()
            const cb = callback
            callback = null
            if (cb && answer.length > 0)
                cb(answer)
        }
    }
}
