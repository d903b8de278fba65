import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavro.Mobile

// "修改密码": old, new and confirmation, each hidden until its eye is tapped; checked on submitting.
ScreenPage {
    id: page
    objectName: "changePasswordScreen"
    title: "修改密码"

    readonly property alias model: vm

    ChangePasswordModel {
        id: vm
        provider: ImProvider
        onSucceeded: page.close({ snack: "密码修改成功" })
        onFailed: text => page.showSnack(text)
    }

    ColumnLayout {
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        PasswordField {
            objectName: "oldPasswordField"
            label: "原密码"
            text: vm.oldPassword
            hidden: vm.hideOld
            errorText: vm.oldError
            onTextEdited: vm.oldPassword = text
            onToggle: vm.hideOld = !vm.hideOld
        }
        PasswordField {
            objectName: "newPasswordField"
            label: "新密码"
            text: vm.newPassword
            hidden: vm.hideNew
            errorText: vm.newError
            onTextEdited: vm.newPassword = text
            onToggle: vm.hideNew = !vm.hideNew
        }
        PasswordField {
            objectName: "confirmPasswordField"
            label: "确认新密码"
            text: vm.confirmPassword
            hidden: vm.hideConfirm
            errorText: vm.confirmError
            onTextEdited: vm.confirmPassword = text
            onToggle: vm.hideConfirm = !vm.hideConfirm
            onAccepted: vm.submit()
        }
        FilledButton {
            objectName: "changePasswordSubmit"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.preferredHeight: 48
            text: "确认修改"
            enabled: !vm.busy
            onClicked: vm.submit()
        }
    }

    component PasswordField: FormField {
        id: field
        property bool hidden: true
        signal toggle()
        Layout.fillWidth: true
        leadingIcon: "lock"
        echoMode: hidden ? TextInput.Password : TextInput.Normal
        trailing: Component {
            IconButton {
                objectName: "eye"
                iconName: field.hidden ? "visibility_off" : "visibility"
                iconColor: AppTheme.textFieldHint
                tooltip: field.hidden ? "显示密码" : "隐藏密码"
                onClicked: field.toggle()
            }
        }
    }
}
