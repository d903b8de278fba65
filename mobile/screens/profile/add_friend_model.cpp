/*
 * Looks a person up by number, then adds them or opens a chat with them. A search fills `_found`,
 * `_isSelf` and `_error` together, and `action` derives the button from these and the provider's
 * friend list. `add` and `openChat` work on `_found`, so they do nothing until a search has
 * succeeded. Results reach the page through `stateChanged`, `notice` and `chatOpened`.
 */
#include "add_friend_model.h"

#include "mobile/core/api/async.h"
#include "people_format.h"

#include <QColor>

using namespace Qt::Literals::StringLiterals;

AddFriendModel::AddFriendModel(QObject *parent)
    : QObject(parent)
{
}

void AddFriendModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    // Without this, the former provider's changes would go on refreshing the page.
    if (_provider)
        disconnect(_provider, nullptr, this, nullptr);
    _provider = provider;
    if (_provider)
        connect(_provider, &ImProvider::changedParts, this, [this](const ChangeSet &what) {
            // Whether the found person is a friend decides the button.
            if (_found && what.hasAny({ChangeSet::users, ChangeSet::session}))
                emit stateChanged();
        });
    emit providerChanged();
}

QVariantMap AddFriendModel::found() const
{
    if (!_found)
        return {};
    return {
        {u"userId"_s, _found->id},
        {u"nickname"_s, _found->nickname},
        {u"username"_s, _found->username},
        {u"imNumber"_s, _found->imNumber},
        {u"initials"_s, _found->initials()},
        {u"avatarColor"_s, QColor::fromRgba(_found->avatarColor)},
    };
}

QString AddFriendModel::action() const
{
    if (!_found)
        return {};
    // Tested before friendship, so one's own number never offers a chat or an add.
    if (_isSelf)
        return u"self"_s;
    return _provider && _provider->isFriend(_found->id) ? u"chat"_s : u"add"_s;
}

void AddFriendModel::search(const QString &imNumber)
{
    if (!_provider)
        return;
    _searching = true;
    _error.clear();
    // The old result goes before the new request starts, so `add` cannot reach the previous person
    // while the search runs.
    _found.reset();
    _isSelf = false;
    emit stateChanged();
    fireAndForget(_search(imNumber), "searchUser");
}

QCoro::Task<void> AddFriendModel::_search(QString imNumber)
{
    QPointer<AddFriendModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const int seq = ++_searchSeq;
    const UserSearchResult result = co_await provider->searchUser(imNumber);
    // If a second search starts before the first answers, the first holds 1 while `_searchSeq` is
    // 2. Its answer is dropped and `_searching` stays true for the second.
    if (!self || seq != _searchSeq)
        co_return;
    _searching = false;
    _found = result.user;
    _isSelf = result.isSelf;
    _error = result.error.value_or(QString());
    emit stateChanged();
}

void AddFriendModel::add()
{
    if (!_provider || !_found || _isSelf || _adding)
        return;
    _adding = true;
    emit stateChanged();
    fireAndForget(_add(_found->imNumber), "addFriend");
}

QCoro::Task<void> AddFriendModel::_add(QString imNumber)
{
    QPointer<AddFriendModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const std::optional<QString> error = co_await provider->addFriend(imNumber);
    // No sequence test as in `_search`: the outcome of an add is announced even if another search
    // has begun since.
    if (!self)
        co_return;
    _adding = false;
    emit stateChanged();
    emit notice(error.value_or(kAdded));
}

void AddFriendModel::openChat()
{
    if (_provider && _found)
        fireAndForget(_openChat(_found->id), "openPrivateChat");
}

QCoro::Task<void> AddFriendModel::_openChat(QString userId)
{
    QPointer<AddFriendModel> self(this);
    // A failure arrives as a text to show; without one, `chatId` is not empty.
    const people::PrivateChatOpen opened = co_await people::openPrivateChat(_provider, userId);
    if (!self)
        co_return;
    if (opened.error)
        emit notice(*opened.error);
    else
        emit chatOpened(opened.chatId);
}
