/*
 * Backs the dialog that edits a friend's remark. What the dialog shows is computed from the
 * provider and `_userId` on each read, and `inputsChanged` is emitted only when one of these two
 * is replaced. `save` lets one request run at a time and ends in `finished`.
 */
#include "friend_remark_editor_model.h"

#include "mobile/core/api/async.h"

FriendRemarkEditorModel::FriendRemarkEditorModel(QObject *parent)
    : QObject(parent)
{
}

void FriendRemarkEditorModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    _provider = provider;
    emit inputsChanged();
}

void FriendRemarkEditorModel::setUserId(const QString &id)
{
    if (_userId == id)
        return;
    _userId = id;
    emit inputsChanged();
}

bool FriendRemarkEditorModel::available() const
{
    return _provider && !_userId.isEmpty() && _provider->userById(_userId) && _provider->isFriend(_userId);
}

QString FriendRemarkEditorModel::initialText() const
{
    return _provider ? _provider->friendRemark(_userId) : QString();
}

QString FriendRemarkEditorModel::hint() const
{
    const std::optional<User> user = _provider ? _provider->userById(_userId) : std::nullopt;
    return user ? user->nickname : QString();
}

void FriendRemarkEditorModel::save(const QString &text)
{
    if (!_provider || _saving)
        return;
    _saving = true;
    emit savingChanged();
    // The id and text are passed by value, so changing `userId` during the wait does not redirect
    // the save.
    fireAndForget(_save(_userId, text), "setFriendRemark");
}

QCoro::Task<void> FriendRemarkEditorModel::_save(QString userId, QString text)
{
    QPointer<FriendRemarkEditorModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const std::optional<QString> error = co_await provider->setFriendRemark(userId, text);
    if (!self)
        co_return;
    _saving = false;
    emit savingChanged();
    // An error wins over both success texts. Blank text such as two spaces is reported as cleared.
    emit finished(error ? *error : (text.trimmed().isEmpty() ? kCleared : kSaved));
}
