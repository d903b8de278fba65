#pragma once

#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>
#include <optional>
#include <qcoro/qcorotask.h>

// The state and flows of the sign-in and registration page. Texts live here as long as the page, so
// switching between the two forms keeps what was typed; errors appear only when a form is submitted
// and go as soon as their field is corrected.
class AuthPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(bool registerMode READ registerMode WRITE setRegisterMode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The three password-visibility flags.
    Q_PROPERTY(bool loginPasswordShown MEMBER _loginPasswordShown NOTIFY changed)
    Q_PROPERTY(bool registerPasswordShown MEMBER _registerPasswordShown NOTIFY changed)
    Q_PROPERTY(bool confirmShown MEMBER _confirmShown NOTIFY changed)
    // The eight fields.
    Q_PROPERTY(QString loginAccount MEMBER _loginAccount NOTIFY changed)
    Q_PROPERTY(QString loginPassword MEMBER _loginPassword NOTIFY changed)
    Q_PROPERTY(QString nickname MEMBER _nickname NOTIFY changed)
    Q_PROPERTY(QString username MEMBER _username NOTIFY changed)
    Q_PROPERTY(QString phone MEMBER _phone NOTIFY changed)
    Q_PROPERTY(QString inviteCode MEMBER _inviteCode NOTIFY changed)
    Q_PROPERTY(QString registerPassword MEMBER _registerPassword NOTIFY changed)
    Q_PROPERTY(QString confirmPassword MEMBER _confirmPassword NOTIFY changed)
    // The text under each field after the last submission of its form; "" for none.
    Q_PROPERTY(QString loginAccountError READ loginAccountError NOTIFY changed)
    Q_PROPERTY(QString loginPasswordError READ loginPasswordError NOTIFY changed)
    Q_PROPERTY(QString nicknameError READ nicknameError NOTIFY changed)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(QString inviteCodeError READ inviteCodeError NOTIFY changed)
    Q_PROPERTY(QString registerPasswordError READ registerPasswordError NOTIFY changed)
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY changed)
    // The IM number of the server's demo account, offered below the invite code as a code to try.
    Q_PROPERTY(QString demoInviteCode READ demoInviteCode CONSTANT)

public:
    inline static const QString kDemoInviteCode = QStringLiteral("10000001");

    explicit AuthPageModel(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    bool registerMode() const { return _registerMode; }
    void setRegisterMode(bool on);
    bool busy() const { return _busy; }
    QString demoInviteCode() const { return kDemoInviteCode; }

    // Submits the sign-in form (its button and Enter in either field). While a sign-in or a
    // registration is running nothing more is sent: the running one answers.
    Q_INVOKABLE void submitLogin();
    // Submits the registration form (its button only: Enter in its fields does not submit).
    Q_INVOKABLE void submitRegister();
    // Takes the notice a forced sign-out or a refused start-up left and asks for it to be shown;
    // the page calls this after its first frame.
    Q_INVOKABLE void showSessionNotice();

    // The rules of the two forms: the text to show, or none when the value is valid.
    static std::optional<QString> accountRule(const QString &value);
    static std::optional<QString> loginPasswordRule(const QString &value);
    static std::optional<QString> usernameRule(const QString &value);
    static std::optional<QString> inviteCodeRule(const QString &value);
    static std::optional<QString> registerPasswordRule(const QString &value);
    static std::optional<QString> confirmRule(const QString &confirmation, const QString &password);

    // Validates a form and shows its texts; true when every rule passed.
    bool validateLogin();
    bool validateRegister();

    QString loginAccountError() const { return _errors.loginAccount; }
    QString loginPasswordError() const { return _errors.loginPassword; }
    QString nicknameError() const { return _errors.nickname; }
    QString usernameError() const { return _errors.username; }
    QString phoneError() const { return _errors.phone; }
    QString inviteCodeError() const { return _errors.inviteCode; }
    QString registerPasswordError() const { return _errors.registerPassword; }
    QString confirmPasswordError() const { return _errors.confirmPassword; }

signals:
    void providerChanged();
    void changed();
    // A text for the window's toast: a failure of a submission or the session notice.
    void toastRequested(const QString &text);

private:
    struct Errors {
        QString loginAccount;
        QString loginPassword;
        QString nickname;
        QString username;
        QString phone;
        QString inviteCode;
        QString registerPassword;
        QString confirmPassword;
    };

    QCoro::Task<> _login();
    QCoro::Task<> _register();
    // Ends a submission when the page is still shown.
    void _settle(const std::optional<QString> &failure);
    // A field that shows its error loses it once its value passes the rule; other fields stay as the
    // last submission left them.
    void _clearCorrected();

    QPointer<ImProvider> _provider;
    bool _registerMode = false;
    bool _busy = false;
    bool _loginPasswordShown = false;
    bool _registerPasswordShown = false;
    bool _confirmShown = false;
    QString _loginAccount;
    QString _loginPassword;
    QString _nickname;
    QString _username;
    QString _phone;
    QString _inviteCode;
    QString _registerPassword;
    QString _confirmPassword;
    Errors _errors;
};
