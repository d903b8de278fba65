import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "我的朋友圈": the signed-in user's own posts, pull to refresh and older posts near the end, likes,
// comments with an inline field, and two ways to write a new post. The rules live in MyMomentsModel.
ScreenPage {
    id: page
    objectName: "momentsScreen"
    title: "我的朋友圈"

    readonly property alias model: vm
    readonly property url publishScreen: Qt.resolvedUrl("PublishMomentScreen.qml")

    barActions: IconButton {
        objectName: "momentsCamera"
        iconName: "photo_camera"
        iconColor: AppTheme.appBarForeground
        tooltip: "发表"
        onClicked: page.openPublish()
    }

    // Pushed on this page's navigator; nothing waits for it.
    function openPublish() {
        return Nav.push(page, publishScreen, {}, null)
    }
    function confirmDeleteComment(postId, commentId) {
        return PeopleDialogs.ask(page, { title: "删除评论", message: "删除后这条评论不再显示。", confirmText: "删除", danger: true },
                                 function (yes) { if (yes) vm.deleteComment(postId, commentId) })
    }

    MyMomentsModel {
        id: vm
        provider: ImProvider
        onSnack: text => page.showSnack(text)
    }
    // The first page is fetched once the page has been drawn; its outcome is not shown.
    Timer {
        interval: 0
        running: true
        onTriggered: vm.start()
    }

    ListView {
        id: list
        objectName: "myMomentsList"
        // No current item: its hidden highlight would slide after each change, a frame at a time.
        currentIndex: -1
        anchors.fill: parent
        clip: true
        model: vm.posts
        boundsBehavior: Flickable.DragOverBounds
        // An empty list can still be pulled.
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: ScrollBar { }
        onContentYChanged: vm.listMoved(contentHeight, height, contentY - originY)
        onDragEnded: if (contentY - originY < -60) vm.refresh()

        header: Column {
            width: list.width
            Item {
                width: parent.width
                height: vm.refreshing ? 40 : 0
                BusyIndicator { anchors.centerIn: parent; running: vm.refreshing; visible: running; height: 32 }
            }
            Item {
                objectName: "myMomentsEmpty"
                visible: list.count === 0
                width: parent.width
                height: visible ? page.height * 0.55 : 0
                EmptyState {
                    anchors.fill: parent
                    icon: "image"
                    title: "暂无动态"
                    subtitle: "发一条吧"
                }
            }
        }
        footer: Item {
            width: list.width
            height: 72
            BusyIndicator { anchors.centerIn: parent; running: vm.olderLoading; visible: running; height: 32 }
        }
        delegate: MyMomentCard {
            width: list.width
            feed: vm
            onPictureTapped: source => ImageViewer.openImageViewer(page, source)
            onCommentHeld: commentId => page.confirmDeleteComment(postId, commentId)
        }
    }

    RoundButton {
        objectName: "momentsPen"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: 56
        height: 56
        highlighted: true
        Material.elevation: AppTheme.fabElevation
        Material.accent: AppTheme.fabBackground
        onClicked: page.openPublish()
        contentItem: AppIcon {
            name: "edit"
            color: AppTheme.fabForeground
            width: 24
            height: 24
        }
    }
}
