/*
 * Builds the data behind one person's card as a single map and runs the requests its buttons
 * start. A new user id, a new provider or a matching notification leads to _reread, the one place
 * that writes the map; the action rows, the more entries and the call choice are then derived from
 * that map, not from the provider. The requests are coroutines started through fireAndForget with
 * their arguments passed by value. Those that report back first check a guarded pointer to the
 * model, because the page can close during the wait.
 */
#include "profile_card_model.h"

#include "mobile/core/api/async.h"
#include "mobile/models/clock.h"
#include "people_format.h"

#include <QColor>
#include <QGuiApplication>
#include <QClipboard>

using namespace Qt::Literals::StringLiterals;

// These parts decide which notifications rebuild the card. A value added to the card from another
// part of the provider needs that part listed here, or the card keeps the old value until
// something else triggers a read.
ProfileCardModel::ProfileCardModel(QObject *parent)
    : ProviderBoundModel(
        {ChangeSet::users, ChangeSet::presence, ChangeSet::session, ChangeSet::settings}, parent)
{
}

void ProfileCardModel::setUserId(const QString &id)
{
    if (_userId == id)
        return;
    _userId = id;
    // Emitted before the card is read again, so a handler of this signal still sees the previous
    // person's card; cardChanged follows if the content differs.
    emit userIdChanged();
    _reread();
}

void ProfileCardModel::_reread()
{
    QVariantMap next;
    // No provider, an empty id and an unknown user all end in a map that holds only exists =
    // false. The other keys then read as invalid variants, whose toBool() is false and toString()
    // is empty, so the readers below need no separate check.
    const std::optional<User> user = _provider && !_userId.isEmpty() ? _provider->userById(_userId) : std::nullopt;
    if (!user) {
        next.insert(u"exists"_s, false);
    } else {
        // Being oneself rules out both friend and blocked, so the later flags can be combined
        // without testing self again.
        const bool self = user->id == _provider->currentUser().id;
        const bool isFriend = !self && _provider->isFriend(_userId);
        const bool blocked = !self && _provider->blockedByMe(_userId);
        const SettingsState &settings = _provider->settings();
        // A call kind is allowed only for a friend who is not blocked and while its setting is on:
        // a blocked friend with both settings on gets false twice. The status text is worked out
        // from the clock at this moment and ages until the next read.
        next = {
            {u"exists"_s, true},
            {u"self"_s, self},
            {u"friend"_s, isFriend},
            {u"blocked"_s, blocked},
            {u"name"_s, _provider->displayNameOf(_userId)},
            // As stored: a remark of blanks still adds the nickname line.
            {u"remark"_s, self ? QString() : _provider->friendRemark(_userId)},
            {u"nickname"_s, user->nickname},
            {u"imNumber"_s, user->imNumber},
            {u"username"_s, user->username},
            {u"phone"_s, user->phone},
            {u"bio"_s, user->bio},
            {u"online"_s, user->isOnline},
            {u"status"_s, people::statusText(user->isOnline, user->lastSeen, Clock::now())},
            {u"initials"_s, _provider->userInitials(_userId)},
            {u"avatarColor"_s, QColor::fromRgba(user->avatarColor)},
            {u"avatar"_s, user->avatar.value_or(QString())},
            {u"voiceAllowed"_s, isFriend && !blocked && settings.privateVoiceCallsOn},
            {u"videoAllowed"_s, isFriend && !blocked && settings.privateVideoCallsOn},
        };
    }
    // Notifications often concern other users. Comparing the whole map keeps the page from
    // evaluating its bindings again when nothing on this card changed.
    if (next == _card)
        return;
    _card = std::move(next);
    emit cardChanged();
}

// The order of the tests is the rule: blocked comes before friend, so a blocked friend gets only
// "unblock" and neither "chat" nor "call". Before the first read the map is empty, which counts as
// not existing.
QStringList ProfileCardModel::actions() const
{
    if (!_card.value(u"exists"_s).toBool() || _card.value(u"self"_s).toBool())
        return {};
    if (_card.value(u"blocked"_s).toBool())
        return {u"unblock"_s};
    if (_card.value(u"friend"_s).toBool()) {
        QStringList out{u"chat"_s};
        if (_card.value(u"voiceAllowed"_s).toBool() || _card.value(u"videoAllowed"_s).toBool())
            out << u"call"_s;
        return out;
    }
    return {u"add"_s};
}

// Unlike the action rows, a blocked friend keeps the friend entries here: "remark", "unblock",
// "delete". A stranger who is not blocked gets just "block".
QStringList ProfileCardModel::moreEntries() const
{
    if (!_card.value(u"exists"_s).toBool() || _card.value(u"self"_s).toBool())
        return {};
    const bool isFriend = _card.value(u"friend"_s).toBool();
    QStringList out;
    if (isFriend)
        out << u"remark"_s;
    out << (_card.value(u"blocked"_s).toBool() ? u"unblock"_s : u"block"_s);
    if (isFriend)
        out << u"delete"_s;
    return out;
}

void ProfileCardModel::start()
{
    // Without a provider the opening is not marked as started, so a later call can still do the
    // look-up. Once a provider is there, the flag is set before the card is examined, and the one
    // chance is used up even if no look-up follows.
    if (_started || !_provider)
        return;
    _started = true;
    if (!_card.value(u"exists"_s).toBool() || _card.value(u"self"_s).toBool())
        return;
    const QString im = _card.value(u"imNumber"_s).toString();
    // The number is measured as stored, without trimming, so a surrounding blank counts towards
    // the 8 characters.
    if (im.size() != 8)
        return;
    ++_probes;
    // The probe count shares its notify signal with the card, so it has to be announced here
    // although the map is unchanged.
    emit cardChanged();
    fireAndForget(_probe(im), "searchUser");
}

// Takes the number by value: the coroutine frame keeps its own copy, while a reference to the
// caller's local would dangle after the first suspension.
QCoro::Task<void> ProfileCardModel::_probe(QString imNumber)
{
    QPointer<ImProvider> provider = _provider;
    // Only the provider's refreshed marks matter; the card follows them through its notifications.
    (void)co_await provider->searchUser(imNumber);
}

QString ProfileCardModel::callChoice() const
{
    const bool voice = _card.value(u"voiceAllowed"_s).toBool();
    const bool video = _card.value(u"videoAllowed"_s).toBool();
    if (voice && video)
        return u"sheet"_s;
    if (voice)
        return u"voice"_s;
    if (video)
        return u"video"_s;
    return {};
}

void ProfileCardModel::startCall(bool video)
{
    if (_provider && !_userId.isEmpty())
        fireAndForget(_startCall(this, _provider, _userId, video), "startCall");
}

// Static, with the model passed as a guarded pointer, so nothing after the wait can reach a
// destroyed model through an implicit this. A result with neither an error nor a session id emits
// nothing.
QCoro::Task<void> ProfileCardModel::_startCall(
    QPointer<ProfileCardModel> self, QPointer<ImProvider> provider, QString userId, bool video)
{
    // The card belongs to no conversation: the call carries no reference.
    const people::PrivateCallStart start = co_await people::placePrivateCall(provider, userId, QString(), video);
    if (!self)
        co_return;
    if (start.error)
        emit self->notice(*start.error);
    else if (!start.sessionId.isEmpty())
        emit self->callScreenRequested(start.sessionId);
}

void ProfileCardModel::openChat()
{
    if (_provider)
        fireAndForget(_openChat(_userId), "openPrivateChat");
}

QCoro::Task<void> ProfileCardModel::_openChat(QString userId)
{
    // Taken before the wait and tested after it; emitting through a model destroyed in between
    // would be undefined behaviour. The other coroutines below follow the same pattern.
    QPointer<ProfileCardModel> self(this);
    const people::PrivateChatOpen opened = co_await people::openPrivateChat(_provider, userId);
    if (!self)
        co_return;
    if (opened.error)
        emit notice(*opened.error);
    else
        emit chatOpened(opened.chatId);
}

void ProfileCardModel::addFriend()
{
    if (!_provider)
        return;
    // A number of blanks alone trims to empty and is answered with a notice at once, without
    // asking the server.
    const QString im = _card.value(u"imNumber"_s).toString().trimmed();
    if (im.isEmpty()) {
        emit notice(kCannotAdd);
        return;
    }
    fireAndForget(_addFriend(im), "addFriend");
}

QCoro::Task<void> ProfileCardModel::_addFriend(QString imNumber)
{
    QPointer<ProfileCardModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const std::optional<QString> error = co_await provider->addFriend(imNumber);
    // An empty optional means success, so value_or picks the error text or else the success text;
    // unblocking and blocking report the same way.
    if (self)
        emit notice(error.value_or(u"已添加好友"_s));
}

void ProfileCardModel::unblock()
{
    if (_provider)
        fireAndForget(_unblock(_userId), "unblockFriend");
}

QCoro::Task<void> ProfileCardModel::_unblock(QString userId)
{
    QPointer<ProfileCardModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const std::optional<QString> error = co_await provider->unblockFriend(userId);
    if (self)
        emit notice(error.value_or(u"已取消拉黑"_s));
}

void ProfileCardModel::block()
{
    if (_provider)
        fireAndForget(_block(_userId), "blockFriend");
}

QCoro::Task<void> ProfileCardModel::_block(QString userId)
{
    QPointer<ProfileCardModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const std::optional<QString> error = co_await provider->blockFriend(userId);
    if (self)
        emit notice(error.value_or(u"已拉黑"_s));
}

void ProfileCardModel::deleteFriend()
{
    if (_provider)
        fireAndForget(_deleteFriend(_userId), "deleteFriend");
}

// Success is reported by friendDeleted instead of a notice, since the page has to navigate away;
// only a failure shows text.
QCoro::Task<void> ProfileCardModel::_deleteFriend(QString userId)
{
    QPointer<ProfileCardModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const std::optional<QString> error = co_await provider->deleteFriend(userId);
    if (!self)
        co_return;
    if (error)
        emit notice(*error);
    else
        emit friendDeleted();
}

void ProfileCardModel::copyImNumber()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(_card.value(u"imNumber"_s).toString());
    emit notice(u"IM 号已复制"_s);
}
