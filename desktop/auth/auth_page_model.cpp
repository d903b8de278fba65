/*
 * Holds the sign-in and registration forms, checks them locally and sends them through the
 * provider. A submission passes the busy check, then the validation that fills _errors, then a
 * coroutine that sets _busy, awaits the provider and ends in _settle. The static rules serve both
 * the validation and _clearCorrected, so an error text appears and goes by the same test. The
 * changed signal ties this together: it notifies the page and also triggers the clearing.
 */
#include "desktop/auth/auth_page_model.h"

#include "mobile/core/api/async.h"
#include "mobile/core/constants/field_rules.h"
#include "mobile/providers/im_provider.h"

#include <QRegularExpression>

namespace {
QString shown(const std::optional<QString> &error)
{
    return error.value_or(QString());
}
} // namespace

AuthPageModel::AuthPageModel(QObject *parent)
    : QObject(parent)
{
    // The fields are MEMBER properties without a setter, so their notify signal is the place to
    // react to an edit. Connected first, this slot runs before handlers that are directly
    // connected later, which then see the errors already cleared.
    connect(this, &AuthPageModel::changed, this, &AuthPageModel::_clearCorrected);
}

void AuthPageModel::_clearCorrected()
{
    const auto clear = [](QString &error, const std::optional<QString> &rule) {
        // An empty error stays empty even when the rule fails, so typing never raises one. A shown
        // text is not replaced either: after an empty registration password was refused, typing
        // "abc" keeps the old text although the rule now returns the length one.
        if (error.isEmpty() || rule)
            return false;
        error.clear();
        return true;
    };
    bool cleared = false;
    cleared |= clear(_errors.loginAccount, accountRule(_loginAccount));
    cleared |= clear(_errors.loginPassword, loginPasswordRule(_loginPassword));
    cleared |= clear(_errors.nickname, fieldrules::nickname(_nickname));
    cleared |= clear(_errors.username, usernameRule(_username));
    cleared |= clear(_errors.phone, fieldrules::phone(_phone));
    cleared |= clear(_errors.inviteCode, inviteCodeRule(_inviteCode));
    cleared |= clear(_errors.registerPassword, registerPasswordRule(_registerPassword));
    // This rule reads two fields, so editing either password can clear the error.
    cleared |= clear(_errors.confirmPassword, confirmRule(_confirmPassword, _registerPassword));
    // Runs once more from this emission and then finds nothing left to clear.
    if (cleared)
        emit changed();
}

void AuthPageModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    _provider = provider;
    emit providerChanged();
}

void AuthPageModel::setRegisterMode(bool on)
{
    if (_registerMode == on)
        return;
    _registerMode = on;
    // The form that leaves goes with its texts; its fields keep what was typed.
    _errors = Errors();
    emit changed();
}

std::optional<QString> AuthPageModel::accountRule(const QString &value)
{
    // Blanks alone fail, in line with _login, which sends the account trimmed.
    if (value.trimmed().isEmpty())
        return QStringLiteral("请输入账号");
    return std::nullopt;
}

std::optional<QString> AuthPageModel::loginPasswordRule(const QString &value)
{
    // Blanks count as a password.
    if (value.isEmpty())
        return QStringLiteral("请输入密码");
    return std::nullopt;
}

std::optional<QString> AuthPageModel::usernameRule(const QString &value)
{
    static const QRegularExpression kUsername(QStringLiteral("^[a-zA-Z0-9_]{3,20}$"));
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("请输入用户名");
    // The trimmed value is tested because _register sends it trimmed: " ab_1 " passes, "ab" is too
    // short.
    if (!kUsername.match(trimmed).hasMatch())
        return QStringLiteral("用户名 3-20 位字母数字下划线");
    return std::nullopt;
}

std::optional<QString> AuthPageModel::inviteCodeRule(const QString &value)
{
    static const QRegularExpression kImNumber(QStringLiteral("^\\d{8}$"));
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("请填写邀请码");
    if (!kImNumber.match(trimmed).hasMatch())
        return QStringLiteral("IM 号为 8 位数字");
    return std::nullopt;
}

std::optional<QString> AuthPageModel::registerPasswordRule(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("请输入密码");
    // Counted as typed, blanks included.
    if (value.size() < 6)
        return QStringLiteral("密码至少 6 位");
    return std::nullopt;
}

std::optional<QString> AuthPageModel::confirmRule(const QString &confirmation, const QString &password)
{
    // Compared as typed, blanks included. Two empty passwords match, so that case is reported only
    // under the password field.
    if (confirmation != password)
        return QStringLiteral("两次密码不一致");
    return std::nullopt;
}

bool AuthPageModel::validateLogin()
{
    _errors.loginAccount = shown(accountRule(_loginAccount));
    _errors.loginPassword = shown(loginPasswordRule(_loginPassword));
    emit changed();
    // An empty text stands for a valid field, so a rule must never return an empty string as its
    // error.
    return _errors.loginAccount.isEmpty() && _errors.loginPassword.isEmpty();
}

bool AuthPageModel::validateRegister()
{
    // Every rule runs before the signal, without stopping at the first failure, so all faulty
    // fields show their texts together.
    _errors.nickname = shown(fieldrules::nickname(_nickname));
    _errors.username = shown(usernameRule(_username));
    _errors.phone = shown(fieldrules::phone(_phone));
    _errors.inviteCode = shown(inviteCodeRule(_inviteCode));
    _errors.registerPassword = shown(registerPasswordRule(_registerPassword));
    _errors.confirmPassword = shown(confirmRule(_confirmPassword, _registerPassword));
    emit changed();
    return _errors.nickname.isEmpty() && _errors.username.isEmpty() && _errors.phone.isEmpty()
        && _errors.inviteCode.isEmpty() && _errors.registerPassword.isEmpty()
        && _errors.confirmPassword.isEmpty();
}

void AuthPageModel::submitLogin()
{
    // Enter reaches here even while busy; the running submission answers for both.
    if (_busy || !_provider)
        return;
    if (!validateLogin())
        return;
    // A QCoro task starts running at once, so _busy is already set when this call returns and a
    // second Enter is turned away.
    fireAndForget(_login(), "sign-in");
}

void AuthPageModel::submitRegister()
{
    if (_busy || !_provider)
        return;
    if (!validateRegister())
        return;
    fireAndForget(_register(), "registration");
}

QCoro::Task<> AuthPageModel::_login()
{
    // The page can be destroyed while the reply is awaited. The guard lives in the coroutine frame
    // and must be tested after the wait, before any member is touched.
    const QPointer<AuthPageModel> self(this);
    _busy = true;
    emit changed();
    // The password goes out as typed, since blanks count in it; only the account is trimmed.
    const std::optional<QString> failure = co_await _provider->login(_loginAccount.trimmed(), _loginPassword);
    if (!self)
        co_return;
    _settle(failure);
}

QCoro::Task<> AuthPageModel::_register()
{
    const QPointer<AuthPageModel> self(this);
    _busy = true;
    emit changed();
    const std::optional<QString> failure = co_await _provider->registerAccount(
        _inviteCode.trimmed(), _nickname.trimmed(), _registerPassword, _phone.trimmed(), _username.trimmed());
    if (!self)
        co_return;
    _settle(failure);
}

void AuthPageModel::_settle(const std::optional<QString> &failure)
{
    // Busy ends before the signals, so a handler of either one can already submit again. No
    // failure means success and shows no toast; the typed texts stay in both cases.
    _busy = false;
    emit changed();
    if (failure)
        emit toastRequested(*failure);
}

void AuthPageModel::showSessionNotice()
{
    if (!_provider)
        return;
    const std::optional<QString> notice = _provider->takeSessionNotice();
    // A missing notice and an empty one are treated alike: no toast is requested.
    if (notice && !notice->isEmpty())
        emit toastRequested(*notice);
}
