import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "编辑资料": the avatar (picked or removed) over one of eight colours with a live initials preview,
// the nickname, phone and bio, and the read-only IM number and user name. Closes itself after a
// successful save with the snack text for whoever opened it.
ScreenPage {
    id: page
    objectName: "editProfileScreen"
    title: "编辑资料"

    readonly property alias model: vm

    EditProfileModel {
        id: vm
        provider: ImProvider
        onSaved: page.close({ snack: "个人资料已保存" })
        onFailed: text => page.showSnack(text)
    }

    barActions: TextButton {
        objectName: "editProfileSaveBar"
        text: "保存"
        enabled: !vm.busy
        onClicked: vm.submit()
    }

    function showAvatarOptions() {
        sheet.removable = vm.avatarPath.length > 0
        sheet.open()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: body.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 12

            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 88
                implicitHeight: 88

                UserAvatar {
                    id: preview
                    objectName: "editProfilePreview"
                    anchors.fill: parent
                    size: 88
                    initials: vm.previewInitials
                    color: vm.avatarColor
                    avatar: vm.avatarPath
                    showPresence: true
                    online: vm.online
                }
                Rectangle {
                    width: 28
                    height: 28
                    radius: 14
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    color: AppTheme.primary
                    border.color: "white"
                    border.width: 2
                    AppIcon {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        name: "photo_camera"
                        color: "white"
                    }
                }
                TapHandler {
                    objectName: "editProfileAvatarTap"
                    onTapped: page.showAvatarOptions()
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "点击头像上传"
                font.pixelSize: 13
                color: AppTheme.secondaryText
            }
            Flow {
                Layout.fillWidth: true
                Layout.maximumWidth: 8 * 36 + 7 * 12
                Layout.alignment: Qt.AlignHCenter
                spacing: 12
                Repeater {
                    model: vm.colors
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        readonly property bool chosen: Qt.colorEqual(modelData, vm.avatarColor)
                        objectName: "avatarColor" + index
                        width: 36
                        height: 36
                        radius: 18
                        color: modelData
                        border.width: chosen ? 3 : 0
                        border.color: AppTheme.primary
                        AppIcon {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            visible: parent.chosen
                            name: "check"
                            color: "white"
                        }
                        TapHandler { onTapped: vm.avatarColor = parent.modelData }
                    }
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "无头像时显示背景色"
                font.pixelSize: 12
                color: AppTheme.secondaryText
            }

            FormField {
                id: nameField
                objectName: "editProfileNickname"
                Layout.fillWidth: true
                Layout.topMargin: 8
                label: "昵称"
                leadingIcon: "badge"
                text: vm.nickname
                errorText: vm.nicknameError
                onTextEdited: vm.nickname = text
            }
            FormField {
                objectName: "editProfileImNumber"
                Layout.fillWidth: true
                label: "IM 号"
                leadingIcon: "tag"
                text: vm.imNumber
                readOnly: true
            }
            Label {
                text: "IM 号不可修改"
                font.pixelSize: 12
                color: AppTheme.secondaryText
                Layout.leftMargin: 16
                Layout.topMargin: -8
            }
            FormField {
                objectName: "editProfileUsername"
                Layout.fillWidth: true
                label: "用户名"
                leadingIcon: "alternate_email"
                text: "@" + vm.username
                readOnly: true
            }
            Label {
                text: "用户名不可修改"
                font.pixelSize: 12
                color: AppTheme.secondaryText
                Layout.leftMargin: 16
                Layout.topMargin: -8
            }
            FormField {
                objectName: "editProfilePhone"
                Layout.fillWidth: true
                label: "手机号"
                leadingIcon: "phone_android"
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: vm.phone
                errorText: vm.phoneError
                onTextEdited: vm.phone = text
            }
            // The bio is up to three lines high, which the single-line field cannot be; longer text
            // scrolls inside.
            Rectangle {
                readonly property bool floating: bioArea.text.length > 0 || bioArea.area.activeFocus
                Layout.fillWidth: true
                implicitHeight: Math.max(56, bioArea.y + bioArea.height + 8)
                radius: AppTheme.textFieldRadius
                color: AppTheme.textFieldFill
                AppIcon {
                    x: 12
                    y: 16
                    width: 24
                    height: 24
                    name: "info"
                    color: bioArea.area.activeFocus ? AppTheme.primary : AppTheme.textFieldHint
                }
                Label {
                    x: 48
                    y: 8
                    visible: parent.floating
                    text: "个人简介"
                    font.pixelSize: 12
                    color: bioArea.area.activeFocus ? AppTheme.primary : AppTheme.textFieldHint
                }
                LinesField {
                    id: bioArea
                    objectName: "editProfileBio"
                    // The text lines up with the other fields' text.
                    x: 48
                    y: parent.floating ? 26 : 16
                    width: parent.width - 60
                    height: implicitHeight
                    hint: area.activeFocus ? "" : "个人简介"
                    maxLines: 3
                    text: vm.bio
                    onTextChanged: {
                        if (text !== vm.bio)
                            vm.bio = text
                    }
                }
            }
            FilledButton {
                objectName: "editProfileSave"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.preferredHeight: 48
                text: "保存"
                enabled: !vm.busy
                onClicked: vm.submit()
            }
        }
    }

    PictureOptionsSheet {
        id: sheet
        objectName: "avatarOptions"
        parent: page
        removeText: "移除头像"
        onAlbumChosen: vm.pickAvatar(EditProfileModel.Album)
        onCameraChosen: vm.pickAvatar(EditProfileModel.Camera)
        onRemoveChosen: vm.removeAvatar()
    }
}
