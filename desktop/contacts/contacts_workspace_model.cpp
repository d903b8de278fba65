/*
 * Holds the selected contact's details and runs the open-chat, block and delete flows. Selecting
 * an id makes _reread() rebuild the detail map from the provider. The public actions do nothing
 * without a provider; otherwise they start a coroutine whose outcome comes back as a toast or
 * showChat signal, leaving selection and details untouched here.
 */
#include "contacts_workspace_model.h"

#include "mobile/core/api/async.h"
#include "mobile/screens/profile/people_format.h"

#include <QColor>

using namespace Qt::Literals::StringLiterals;

ContactsWorkspaceModel::ContactsWorkspaceModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::users, ChangeSet::presence, ChangeSet::session}, parent)
{
}

void ContactsWorkspaceModel::setSelectedId(const QString &id)
{
    if (_selectedId == id)
        return;
    _selectedId = id;
    // Goes out before the details are rebuilt, so a handler reading `detail` at this point still
    // gets the previous person.
    emit selectedIdChanged();
    _reread();
}

void ContactsWorkspaceModel::_reread()
{
    // Stays empty without a provider, a selection or a known user, which clears the pane.
    QVariantMap next;
    const std::optional<User> user
        = _provider && !_selectedId.isEmpty() ? _provider->userById(_selectedId) : std::nullopt;
    if (user) {
        next = {
            {u"userId"_s, user->id},
            {u"name"_s, _provider->displayNameOf(user->id)},
            {u"username"_s, user->username},
            {u"imNumber"_s, user->imNumber},
            {u"online"_s, user->isOnline},
            {u"remark"_s, _provider->friendRemark(user->id)},
            {u"bio"_s, user->bio},
            {u"initials"_s, _provider->userInitials(user->id)},
            {u"avatarColor"_s, QColor::fromRgba(user->avatarColor)},
            {u"avatar"_s, user->avatar.value_or(QString())},
        };
    }
    // Comparing whole maps keeps detailChanged quiet when a refresh alters nothing shown.
    if (next == _detail)
        return;
    _detail = std::move(next);
    emit detailChanged();
}

void ContactsWorkspaceModel::setQuery(const QString &text)
{
    if (_provider)
        _provider->setContactSearchQuery(text);
}

void ContactsWorkspaceModel::openChat(const QString &userId)
{
    if (_provider)
        fireAndForget(_openChat(userId), "openPrivateChat");
}

void ContactsWorkspaceModel::block(const QString &userId)
{
    if (_provider)
        fireAndForget(_block(userId), "blockFriend");
}

void ContactsWorkspaceModel::remove(const QString &userId)
{
    if (_provider)
        fireAndForget(_remove(userId), "deleteFriend");
}

// The id is taken by value so that the coroutine keeps its own copy; a reference could dangle once
// the caller returns.
QCoro::Task<void> ContactsWorkspaceModel::_openChat(QString userId)
{
    // The model can be destroyed while the call is pending, so this guard is tested before any
    // signal is emitted.
    QPointer<ContactsWorkspaceModel> self(this);
    const people::PrivateChatOpen opened = co_await people::openPrivateChat(_provider, userId);
    if (!self)
        co_return;
    if (opened.error)
        emit toast(*opened.error);
    else
        emit showChat(opened.chatId);
}

QCoro::Task<void> ContactsWorkspaceModel::_block(QString userId)
{
    QPointer<ContactsWorkspaceModel> self(this);
    QPointer<ImProvider> provider = _provider;
    // An empty optional means success: the toast then reads kBlocked, otherwise the error's own
    // text.
    const std::optional<QString> error = co_await provider->blockFriend(userId);
    if (self)
        emit toast(error.value_or(kBlocked));
}

QCoro::Task<void> ContactsWorkspaceModel::_remove(QString userId)
{
    QPointer<ContactsWorkspaceModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const std::optional<QString> error = co_await provider->deleteFriend(userId);
    if (self)
        emit toast(error.value_or(kDeleted));
}
