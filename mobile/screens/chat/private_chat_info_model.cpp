/*
 * Turns the provider's current data on one private conversation into a state word and a flat map
 * for QML, and passes the page's actions back to the provider. _reread is the one place that
 * writes both; setChatId calls it directly. The actions leave the map alone, so a new pin or mute
 * value appears with a later reread. Muting and calling wait for an answer in coroutines, which
 * test a QPointer to the model before they emit anything.
 */
#include "private_chat_info_model.h"

#include "mobile/core/api/async.h"
#include "mobile/models/clock.h"
#include "mobile/screens/profile/people_format.h"

#include <QColor>

using namespace Qt::Literals::StringLiterals;

PrivateChatInfoModel::PrivateChatInfoModel(QObject *parent)
    : ProviderBoundModel(
        {ChangeSet::chats, ChangeSet::users, ChangeSet::presence, ChangeSet::session}, parent)
{
}

void PrivateChatInfoModel::setChatId(const QString &id)
{
    if (_chatId == id)
        return;
    _chatId = id;
    // Goes out before the reread, so a directly connected handler still sees the state and info of
    // the previous conversation.
    emit chatIdChanged();
    _reread();
}

void PrivateChatInfoModel::_reread()
{
    QString state = u"noChat"_s;
    QVariantMap info;
    // Without a provider the chat is empty, which is why the block below can use _provider
    // unchecked.
    const std::optional<Chat> chat = _provider ? _provider->chatById(_chatId) : std::nullopt;
    if (chat && chat->type == ChatType::privateChat && !chat->memberIds.isEmpty()) {
        // The first member is taken as the peer without a comparison with the signed-in user, so
        // the list has to start with the other person.
        const QString peer = chat->memberIds.first();
        const std::optional<User> user = _provider->userById(peer);
        state = user ? u"ok"_s : u"noUser"_s;
        if (user) {
            info = {
                {u"peerId"_s, peer},
                {u"name"_s, _provider->displayNameOf(peer)},
                {u"remark"_s, _provider->friendRemark(peer)},
                {u"nickname"_s, user->nickname},
                {u"imNumber"_s, user->imNumber},
                {u"online"_s, user->isOnline},
                {u"presence"_s, people::statusText(user->isOnline, user->lastSeen, Clock::now())},
                {u"initials"_s, _provider->userInitials(peer)},
                {u"avatarColor"_s, QColor::fromRgba(user->avatarColor)},
                {u"avatar"_s, user->avatar.value_or(QString())},
                {u"friend"_s, _provider->isFriend(peer)},
                {u"pinned"_s, chat->isPinned},
                {u"muted"_s, chat->isMuted},
            };
        }
    }
    // The presence text depends on the clock, so it can differ here even when the user's data is
    // the same.
    if (state == _state && info == _info)
        return;
    _state = state;
    _info = std::move(info);
    emit infoChanged();
}

void PrivateChatInfoModel::togglePin()
{
    if (_provider)
        _provider->togglePin(_chatId);
}

void PrivateChatInfoModel::toggleMute()
{
    if (_provider)
        fireAndForget(_toggleMute(_chatId), "toggleMute");
}

QCoro::Task<void> PrivateChatInfoModel::_toggleMute(QString chatId)
{
    // Taken before the wait, because the model may be destroyed during it; the emit below uses
    // this and is valid only while self is set.
    QPointer<PrivateChatInfoModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const std::optional<QString> error = co_await provider->toggleMute(chatId);
    if (self && error)
        emit notice(*error);
}

void PrivateChatInfoModel::startCall(bool video)
{
    const QString peer = _info.value(u"peerId"_s).toString();
    if (_provider && _state == u"ok"_s && !peer.isEmpty())
        fireAndForget(_startCall(this, _provider, peer, _chatId, video), "startCall");
}

QCoro::Task<void> PrivateChatInfoModel::_startCall(
    QPointer<PrivateChatInfoModel> self, QPointer<ImProvider> provider, QString peerId, QString chatId, bool video)
{
    const people::PrivateCallStart start = co_await people::placePrivateCall(provider, peerId, chatId, video);
    if (!self)
        co_return;
    // A result with neither an error nor a session id shows nothing.
    if (start.error)
        emit self->notice(*start.error);
    else if (!start.sessionId.isEmpty())
        emit self->callScreenRequested(start.sessionId);
}

void PrivateChatInfoModel::clearHistory()
{
    if (!_provider)
        return;
    _provider->clearChatHistory(_chatId);
    // Shown at once, whatever the server later answers.
    emit notice(u"聊天记录已清空"_s);
}

void PrivateChatInfoModel::deleteChat()
{
    if (_provider)
        _provider->deleteChat(_chatId);
}
