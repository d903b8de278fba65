/*
 * Holds an editable copy of the signed-in user's profile and sends it back through the provider.
 * Edits, picks and removals touch only this copy until `submit()` passes the checks and starts the
 * save. The online mark, IM number and username are not copied but read from the provider at each
 * call.
 */
#include "mobile/screens/account/edit_profile_model.h"

#include "mobile/core/api/async.h"
#include "mobile/core/constants/field_rules.h"
#include "mobile/screens/account/account_text.h"
#include "mobile/widgets/file_picker.h"


// Written as 0xAARRGGBB, all fully opaque; the first equals the initial value of `_avatarColor`.
const QList<quint32> EditProfileModel::kColors{
    0xFF3390EC, 0xFFE91E63, 0xFF4CAF50, 0xFFFF9800, 0xFF9C27B0, 0xFF009688, 0xFF795548, 0xFF607D8B};

EditProfileModel::EditProfileModel(QObject *parent) : QObject(parent) { }

void EditProfileModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    _provider = provider;
    // Only the first non-null provider fills the fields; a later one must not overwrite what the
    // user has typed.
    if (_provider && !_filled) {
        _filled = true;
        const User user = _provider->currentUser();
        _nickname = user.nickname;
        _phone = ImProvider::_normalizePhone(user.phone);
        _bio = user.bio;
        _avatarColor = user.avatarColor;
        _avatarPath = user.avatar;
    }
    // Both signals are needed: the filled fields and the values read through the provider notify
    // by `changed`, the provider property by its own signal.
    emit providerChanged();
    emit changed();
}

void EditProfileModel::setNickname(const QString &text)
{
    if (_nickname == text)
        return;
    _nickname = text;
    emit changed();
}

void EditProfileModel::setPhone(const QString &text)
{
    if (_phone == text)
        return;
    _phone = text;
    emit changed();
}

void EditProfileModel::setBio(const QString &text)
{
    if (_bio == text)
        return;
    _bio = text;
    emit changed();
}

void EditProfileModel::setAvatarColor(const QColor &color)
{
    // The same packed form as the stored value, so choosing the current colour again emits
    // nothing.
    const quint32 value = color.rgba();
    if (_avatarColor == value)
        return;
    _avatarColor = value;
    emit changed();
}

QString EditProfileModel::previewInitials() const
{
    const QString typed = _nickname.trimmed();
    // A nickname of blanks only, such as "  ", trims to nothing and the preview falls back to the
    // saved nickname, or to an empty name without a provider.
    const QString name = !typed.isEmpty() ? typed : (_provider ? _provider->currentUser().nickname : QString());
    return account_text::previewInitials(name);
}

bool EditProfileModel::online() const
{
    return _provider && _provider->currentUser().isOnline;
}

QString EditProfileModel::imNumber() const
{
    return _provider ? _provider->currentUser().imNumber : QString();
}

QString EditProfileModel::username() const
{
    return _provider ? _provider->currentUser().username : QString();
}

QVariantList EditProfileModel::colors() const
{
    QVariantList out;
    for (const quint32 c : kColors)
        out.append(QColor::fromRgba(c));
    return out;
}

void EditProfileModel::pickAvatar(PickSource source)
{
    fireAndForget(_pick(source), "avatar pick");
}

QCoro::Task<> EditProfileModel::_pick(PickSource source)
{
    const QPointer<EditProfileModel> self(this);
    // The picker may outlast the page, hence the guard. It comes back with a failure text, with
    // neither text nor path when cancelled, or with a path.
    const PicturePick picked = co_await FilePicker::pickPicture(source == Camera);
    if (!self)
        co_return;
    if (picked.failure) {
        emit failed(*picked.failure);
        co_return;
    }
    if (!picked.path)
        co_return;
    _avatarPath = *picked.path;
    _avatarChanged = true;
    emit changed();
}

void EditProfileModel::removeAvatar()
{
    // An empty path together with the changed flag is what marks a removal; `_save()` depends on
    // the pair.
    _avatarPath.reset();
    _avatarChanged = true;
    emit changed();
}

void EditProfileModel::submit()
{
    if (_busy || !_provider)
        return;
    _nicknameError = fieldrules::nickname(_nickname).value_or(QString());
    _phoneError = fieldrules::phone(_phone).value_or(QString());
    emit changed();
    if (!_nicknameError.isEmpty() || !_phoneError.isEmpty())
        return;
    fireAndForget(_save(), "profile save");
}

QCoro::Task<> EditProfileModel::_save()
{
    const QPointer<EditProfileModel> self(this);
    _busy = true;
    emit changed();
    // A user who never had a picture also has an empty path, so the flag decides: untouched gives
    // false, removed gives true, and a pick after a removal sets the path again and gives false.
    const bool removed = _avatarChanged && !_avatarPath;
    const std::optional<QString> failure = co_await _provider->updateProfile(
        _avatarColor, _avatarPath, _bio, removed, _nickname, _phone, _avatarChanged);
    if (!self)
        co_return;
    _busy = false;
    // The busy flag is already down and announced when `saved` or `failed` arrives, so a handler
    // can submit again.
    emit changed();
    if (failure)
        emit failed(*failure);
    else
        emit saved();
}
