import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile
import Tavro.Desktop

// The window's first page while nobody is signed in: the sign-in and registration forms on one card,
// switched in place. On success the window replaces the page by itself.
Item {
    id: page
    objectName: "authPage"

    readonly property alias model: model
    readonly property color brand: "#0077BE"

    AuthPageModel {
        id: model
        provider: ImProvider
        onToastRequested: text => Dialogs.toast(text)
    }

    // The notice of a forced sign-out is for the first frame the user sees, once.
    Component.onCompleted: Qt.callLater(model.showSessionNotice)

    Canvas {
        id: backdrop
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            const g = ctx.createLinearGradient(0, 0, width, height)
            g.addColorStop(0, "#005A8C")
            g.addColorStop(0.5, "#0077BE")
            g.addColorStop(1, "#4DA6D9")
            ctx.fillStyle = g
            ctx.fillRect(0, 0, width, height)
        }
    }

    Flickable {
        id: scroller
        objectName: "authScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            width: Math.min(440, scroller.width - 48)
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            spacing: 0

            // The registration form is the taller one: without the icon it fits the default window,
            // and the page scrolls in a smaller one.
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 72
                Layout.preferredHeight: 72
                visible: !model.registerMode
                name: "chat_bubble"
                color: "white"
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: model.registerMode ? 0 : 12
                text: "TAVRO"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 40
                font.weight: Font.Black
                font.letterSpacing: 4
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                text: "桌面端"
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.8)
                font.pixelSize: 16
                font.letterSpacing: 2
            }

            Elevated {
                id: card
                objectName: "authCard"
                Layout.fillWidth: true
                Layout.topMargin: model.registerMode ? 16 : 32
                implicitHeight: forms.implicitHeight + 56
                radius: 20
                elevation: 8
                color: AppTheme.surface

                Item {
                    id: forms
                    x: 28
                    y: 28
                    width: parent.width - 56
                    implicitHeight: model.registerMode ? registerForm.implicitHeight : loginForm.implicitHeight

                    ColumnLayout {
                        id: loginForm
                        objectName: "loginForm"
                        width: parent.width
                        visible: !model.registerMode
                        spacing: 16

                        Text {
                            text: "登录"
                            textFormat: Text.PlainText
                            color: AppTheme.surfaceForeground
                            font.pixelSize: 24
                            font.weight: Font.Bold
                            Layout.bottomMargin: 4
                        }
                        FormField {
                            id: loginAccount
                            objectName: "loginAccount"
                            Layout.fillWidth: true
                            label: "用户名 / 手机号"
                            leadingIcon: "person"
                            errorText: model.loginAccountError
                            focus: true
                            onTextChanged: model.loginAccount = text
                            onAccepted: model.submitLogin()
                        }
                        FormField {
                            objectName: "loginPassword"
                            Layout.fillWidth: true
                            label: "密码"
                            leadingIcon: "lock"
                            echoMode: model.loginPasswordShown ? TextInput.Normal : TextInput.Password
                            errorText: model.loginPasswordError
                            trailing: Component {
                                EyeButton {
                                    objectName: "loginPasswordEye"
                                    shown: model.loginPasswordShown
                                    onClicked: model.loginPasswordShown = !model.loginPasswordShown
                                }
                            }
                            onTextChanged: model.loginPassword = text
                            onAccepted: model.submitLogin()
                        }
                        SubmitButton {
                            objectName: "loginButton"
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            text: "登录"
                            busy: model.busy
                            onClicked: model.submitLogin()
                        }
                        SwitchButton {
                            objectName: "toRegister"
                            text: "没有账号？注册"
                            onClicked: model.registerMode = true
                        }
                    }

                    ColumnLayout {
                        id: registerForm
                        objectName: "registerForm"
                        width: parent.width
                        visible: model.registerMode
                        spacing: 10

                        Text {
                            text: "创建账号"
                            textFormat: Text.PlainText
                            color: AppTheme.surfaceForeground
                            font.pixelSize: 24
                            font.weight: Font.Bold
                            Layout.bottomMargin: 4
                        }
                        FormField {
                            objectName: "regNickname"
                            Layout.fillWidth: true
                            label: "昵称"
                            leadingIcon: "badge"
                            errorText: model.nicknameError
                            onTextChanged: model.nickname = text
                        }
                        FormField {
                            objectName: "regUsername"
                            Layout.fillWidth: true
                            label: "用户名"
                            leadingIcon: "alternate_email"
                            errorText: model.usernameError
                            onTextChanged: model.username = text
                        }
                        FormField {
                            objectName: "regPhone"
                            Layout.fillWidth: true
                            label: "手机号"
                            leadingIcon: "phone_android"
                            inputMethodHints: Qt.ImhDialableCharactersOnly
                            errorText: model.phoneError
                            onTextChanged: model.phone = text
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            FormField {
                                objectName: "regInvite"
                                Layout.fillWidth: true
                                label: "邀请码"
                                hint: "填写邀请人的 IM 号"
                                leadingIcon: "card_giftcard"
                                inputMethodHints: Qt.ImhDigitsOnly
                                errorText: model.inviteCodeError
                                onTextChanged: model.inviteCode = text
                            }
                            Text {
                                objectName: "inviteHelp"
                                Layout.fillWidth: true
                                Layout.leftMargin: AppTheme.textFieldPaddingH
                                text: "没有邀请码？可填写演示账号的 IM 号 " + model.demoInviteCode
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: AppTheme.secondaryText
                                font.pixelSize: 12
                            }
                        }
                        FormField {
                            objectName: "regPassword"
                            Layout.fillWidth: true
                            label: "密码"
                            leadingIcon: "lock"
                            echoMode: model.registerPasswordShown ? TextInput.Normal : TextInput.Password
                            errorText: model.registerPasswordError
                            trailing: Component {
                                EyeButton {
                                    objectName: "regPasswordEye"
                                    shown: model.registerPasswordShown
                                    onClicked: model.registerPasswordShown = !model.registerPasswordShown
                                }
                            }
                            onTextChanged: model.registerPassword = text
                        }
                        FormField {
                            objectName: "regConfirm"
                            Layout.fillWidth: true
                            label: "确认密码"
                            leadingIcon: "lock"
                            echoMode: model.confirmShown ? TextInput.Normal : TextInput.Password
                            errorText: model.confirmPasswordError
                            trailing: Component {
                                EyeButton {
                                    objectName: "regConfirmEye"
                                    shown: model.confirmShown
                                    onClicked: model.confirmShown = !model.confirmShown
                                }
                            }
                            onTextChanged: model.confirmPassword = text
                        }
                        SubmitButton {
                            objectName: "registerButton"
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            text: "注册"
                            busy: model.busy
                            onClicked: model.submitRegister()
                        }
                        SwitchButton {
                            objectName: "toLogin"
                            text: "已有账号？登录"
                            onClicked: model.registerMode = false
                        }
                    }
                }
            }
        }
    }

    // The eye at the end of a password field: crossed out while the text is hidden.
    component EyeButton: IconButton {
        property bool shown: false
        width: 40
        height: 40
        iconName: shown ? "visibility" : "visibility_off"
        iconColor: AppTheme.textFieldHint
        focusPolicy: Qt.NoFocus
    }

    component SubmitButton: Button {
        id: submit
        property bool busy: false
        enabled: !busy
        implicitHeight: 48
        topInset: 0
        bottomInset: 0
        font.pixelSize: 16
        font.weight: Font.Medium
        background: Rectangle {
            radius: 12
            color: page.brand
            opacity: submit.busy ? 0.75 : 1
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: "white"
                opacity: submit.pressed ? 0.16 : submit.hovered ? 0.08 : 0
            }
        }
        contentItem: Item {
            implicitHeight: 24
            Text {
                anchors.centerIn: parent
                visible: !submit.busy
                text: submit.text
                textFormat: Text.PlainText
                font: submit.font
                color: "white"
            }
            BusyIndicator {
                objectName: "submitBusy"
                anchors.centerIn: parent
                visible: submit.busy
                running: submit.busy
                width: 24
                height: 24
                Material.accent: "white"
            }
        }
    }

    component SwitchButton: TextButton {
        Layout.alignment: Qt.AlignHCenter
        enabled: !model.busy
        textColor: AppTheme.isDark ? AppTheme.primary : page.brand
    }
}
