import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// The selected person in the contacts section: avatar, names and presence, the two buttons, the IM
// number to copy, remark and bio, and the red actions. It shows what it is given and asks its host
// for every action.
Flickable {
    id: pane
    // ContactsWorkspaceModel.detail.
    property var detail: ({})

    signal openChat()
    signal editRemark()
    signal copyImNumber()
    signal block()
    signal remove()

    readonly property color _danger: "#F44336"
    readonly property color _card: AppTheme.isDark ? "#232E3C" : "#FFFFFF"

    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { }

    ColumnLayout {
        id: column
        width: Math.min(560, pane.width - 48)
        x: (pane.width - width) / 2
        y: 32
        spacing: 16

        RowLayout {
            spacing: 16
            UserAvatar {
                size: 72
                initials: pane.detail.initials || ""
                color: pane.detail.avatarColor || "#3390EC"
                avatar: pane.detail.avatar || ""
                showPresence: true
                online: pane.detail.online === true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "detailName"
                    Layout.fillWidth: true
                    text: pane.detail.name || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: AppTheme.surfaceForeground
                }
                Text {
                    objectName: "detailUsername"
                    Layout.fillWidth: true
                    text: "@" + (pane.detail.username || "")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: AppTheme.secondaryText
                }
                Text {
                    objectName: "detailPresence"
                    text: pane.detail.online === true ? "在线" : "离线"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: pane.detail.online === true ? "#4CAF50" : AppTheme.secondaryText
                }
            }
        }

        RowLayout {
            spacing: 12
            FilledButton {
                objectName: "detailMessage"
                text: "发消息"
                iconName: "chat_bubble"
                onClicked: pane.openChat()
            }
            OutlinedButton {
                objectName: "detailRemark"
                text: "备注"
                iconName: "edit_note"
                onClicked: pane.editRemark()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: infoColumn.implicitHeight
            radius: 12
            color: pane._card

            ColumnLayout {
                id: infoColumn
                width: parent.width
                spacing: 0

                ItemDelegate {
                    objectName: "detailImRow"
                    Layout.fillWidth: true
                    implicitHeight: 52
                    onClicked: pane.copyImNumber()
                    contentItem: RowLayout {
                        spacing: 12
                        Text {
                            text: "IM 号"
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            color: AppTheme.secondaryText
                        }
                        Text {
                            objectName: "detailImNumber"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignRight
                            text: pane.detail.imNumber || ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            color: AppTheme.surfaceForeground
                        }
                        AppIcon {
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                            name: "copy"
                            color: AppTheme.secondaryText
                        }
                    }
                }
                InfoRow {
                    objectName: "detailRemarkRow"
                    visible: (pane.detail.remark || "").length > 0
                    label: "备注"
                    value: pane.detail.remark || ""
                }
                InfoRow {
                    objectName: "detailBioRow"
                    visible: (pane.detail.bio || "").length > 0
                    label: "个人简介"
                    value: pane.detail.bio || ""
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppTheme.divider
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: dangerColumn.implicitHeight
            radius: 12
            color: pane._card
            ColumnLayout {
                id: dangerColumn
                width: parent.width
                spacing: 0
                DangerRow {
                    objectName: "detailBlock"
                    iconName: "block"
                    label: "拉黑"
                    onClicked: pane.block()
                }
                DangerRow {
                    objectName: "detailDelete"
                    iconName: "person_remove"
                    label: "删除好友"
                    onClicked: pane.remove()
                }
            }
        }
    }

    component InfoRow: RowLayout {
        property string label
        property string value
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 14
        Layout.bottomMargin: 14
        spacing: 12
        Text {
            Layout.alignment: Qt.AlignTop
            text: parent.label
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: AppTheme.secondaryText
        }
        Text {
            objectName: "value"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            text: parent.value
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: AppTheme.surfaceForeground
        }
    }

    component DangerRow: ItemDelegate {
        id: dangerRow
        property string iconName
        property string label
        Layout.fillWidth: true
        implicitHeight: 52
        contentItem: RowLayout {
            spacing: 12
            AppIcon {
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                name: dangerRow.iconName
                color: pane._danger
            }
            Text {
                Layout.fillWidth: true
                text: dangerRow.label
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: pane._danger
            }
        }
    }
}
