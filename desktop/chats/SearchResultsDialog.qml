import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

// The hits of a message search. It goes when it closes.
WorkspaceDialog {
    id: resultDialog
    objectName: "resultDialog"
    property string query
    property var hits: []
    title: "“" + query + "”"
    contentWidth: 420
    contentHeight: 360

    // The conversation of a chosen hit, once, as the dialog closes.
    signal showChat(string chatId)

    onClosed: destroy()

    actions: [
        TextButton {
            objectName: "resultClose"
            text: "关闭"
            onClicked: resultDialog.close()
        }
    ]

    Text {
        objectName: "noHits"
        anchors.centerIn: parent
        visible: resultDialog.hits.length === 0
        text: "没有找到"
        textFormat: Text.PlainText
        color: AppTheme.secondaryText
        font.pixelSize: 14
    }
    ListView {
        objectName: "hitList"
        // No current item: its hidden highlight would slide after each change, a frame at a time.
        currentIndex: -1
        anchors.fill: parent
        clip: true
        visible: resultDialog.hits.length > 0
        model: resultDialog.hits
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }
        delegate: ItemDelegate {
            id: hitRow
            required property var modelData
            required property int index
            objectName: "hitRow" + index
            width: ListView.view.width
            leftPadding: 4
            topPadding: 10
            bottomPadding: 10
            contentItem: Column {
                spacing: 4
                Text {
                    objectName: "hitTitle"
                    width: parent.width
                    text: hitRow.modelData.conversationTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: AppTheme.surfaceForeground
                    font.pixelSize: 15
                    font.weight: Font.Medium
                }
                Text {
                    objectName: "hitSnippet"
                    width: parent.width
                    text: hitRow.modelData.snippet
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: ChatColors.secondaryText
                    font.pixelSize: 13
                }
            }
            onClicked: {
                const id = modelData.conversationId
                resultDialog.close()
                resultDialog.showChat(id)
            }
        }
    }
}
