/*
 * Checks the three password texts, sends the change through the provider and reports the outcome
 * by signal. `submit()` stores one error text per field and starts the coroutine only when all
 * three are empty; the coroutine holds the busy flag that turns further submits away.
 */
#include "mobile/screens/account/change_password_model.h"

#include "mobile/core/api/async.h"

ChangePasswordModel::ChangePasswordModel(QObject *parent) : QObject(parent) { }

std::optional<QString> ChangePasswordModel::oldRule(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("请输入原密码");
    return std::nullopt;
}

std::optional<QString> ChangePasswordModel::newRule(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("请输入新密码");
    if (value.size() < ImProvider::kMinPasswordLength)
        return ImProvider::kPasswordTooShort;
    return std::nullopt;
}

std::optional<QString> ChangePasswordModel::confirmRule(const QString &confirmation, const QString &password)
{
    // Two empty texts match and pass here; `newRule` is what rejects them.
    if (confirmation != password)
        return QStringLiteral("两次输入的密码不一致");
    return std::nullopt;
}

void ChangePasswordModel::submit()
{
    if (_busy || !_provider)
        return;
    // All three rules run before the decision, so each field gets its own message and a corrected
    // one loses its old message.
    _oldError = oldRule(_old).value_or(QString());
    _newError = newRule(_new).value_or(QString());
    _confirmError = confirmRule(_confirm, _new).value_or(QString());
    emit changed();
    if (!_oldError.isEmpty() || !_newError.isEmpty() || !_confirmError.isEmpty())
        return;
    fireAndForget(_change(), "password change");
}

QCoro::Task<> ChangePasswordModel::_change()
{
    const QPointer<ChangePasswordModel> self(this);
    _busy = true;
    emit changed();
    const std::optional<QString> failure = co_await _provider->changePassword(_new, _old);
    if (!self)
        co_return;
    _busy = false;
    if (!failure) {
        _old.clear();
        _new.clear();
        _confirm.clear();
    }
    // Sent before the outcome signal, so bindings see the form idle, and emptied after a success,
    // by the time the page reacts.
    emit changed();
    if (failure)
        emit failed(*failure);
    else
        emit succeeded();
}
