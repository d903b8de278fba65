import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "个人信息": the signed-in user's own profile as rows; every row but the user name leads somewhere.
ScreenPage {
    id: page
    objectName: "profileScreen"
    title: "个人信息"
    bar.centerTitle: true

    background: Rectangle {
        color: AppTheme.isDark ? "#0E1621" : "#F2F3F5"
    }

    readonly property var user: ImProvider.currentUser
    readonly property url editPage: Qt.resolvedUrl("EditProfileScreen.qml")
    // Pushed by URL wherever that page lands; the row stays inert until it exists.
    readonly property url qrPage: PageDirectory.find("QrCodeScreen")

    function openEdit() {
        Nav.push(page, editPage, {}, function (result) {
            if (result && result.snack)
                page.showSnack(result.snack)
        })
    }

    barActions: TextButton {
        objectName: "profileEditButton"
        text: "编辑"
        onClicked: page.openEdit()
    }

    Flickable {
        anchors.fill: parent
        contentHeight: card.height + 24
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        Rectangle {
            id: card
            x: 12
            y: 12
            width: parent.width - 24
            height: rows.implicitHeight
            radius: 12
            color: AppTheme.surface
            clip: true

            Column {
                id: rows
                width: parent.width

                AccountRow {
                    objectName: "profileAvatarRow"
                    label: "头像"
                    trailing: Component {
                        UserAvatar {
                            size: 56
                            radius: 6
                            initials: page.user.initials
                            color: page.user.avatarColor
                            avatar: page.user.avatar
                        }
                    }
                    onClicked: {
                        if (page.user.avatar.length > 0)
                            ImageViewer.openImageViewer(page, page.user.avatar)
                        else
                            page.openEdit()
                    }
                }
                RowDivider { }
                AccountRow {
                    objectName: "profileNameRow"
                    label: "名字"
                    value: page.user.nickname
                    onClicked: page.openEdit()
                }
                RowDivider { }
                AccountRow {
                    objectName: "profileUsernameRow"
                    label: "用户名"
                    value: page.user.username
                    tappable: false
                }
                RowDivider { }
                AccountRow {
                    objectName: "profileImNumberRow"
                    label: "IM号"
                    value: page.user.imNumber
                    onClicked: {
                        Clipboard.setText(page.user.imNumber)
                        page.showSnack("IM号已复制")
                    }
                }
                RowDivider { }
                AccountRow {
                    objectName: "profileQrRow"
                    label: "我的二维码"
                    tappable: page.qrPage.toString().length > 0
                    trailing: Component {
                        AppIcon { name: "qr_code"; color: AppTheme.secondaryText; width: 22; height: 22 }
                    }
                    onClicked: {
                        if (tappable)
                            Nav.push(page, page.qrPage, {}, null)
                    }
                }
                RowDivider { }
                AccountRow {
                    objectName: "profilePhoneRow"
                    label: "手机号"
                    value: page.user.phone.length > 0 ? page.user.phone : "未填写"
                    onClicked: page.openEdit()
                }
                RowDivider { }
                AccountRow {
                    objectName: "profileBioRow"
                    label: "个性签名"
                    value: page.user.bio.length > 0 ? page.user.bio : "未填写"
                    onClicked: page.openEdit()
                }
            }
        }
    }

    component RowDivider: ThinDivider {
        objectName: "profileDivider"
        x: 16
        width: parent ? parent.width - 16 : 0
    }
}
