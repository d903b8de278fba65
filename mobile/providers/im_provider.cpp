/*
 * Sets up and tears down the provider, coalesces its change notifications and guards coroutines
 * against outliving their session. An operation takes a _guard() when it starts and checks it with
 * _ensureLive() after waiting, before it writes state. Changes then go through _notify(), which
 * gathers them and emits the signals on a later event-loop turn. The remaining methods convert
 * state into values QML can bind to.
 */
#include "mobile/providers/im_provider.h"

#include "mobile/core/push/device_push.h"
#include "mobile/data/mock_data.h"
#include "mobile/models/current_user.h"

#include <QColor>
#include <QMetaObject>
#include <QTimer>
#include <QWebSocket>
#include <utility>

ImProvider::ImProvider(QObject *parent)
    : ImProvider(CallMediaSession::desktopBackends(), parent)
{
}

ImProvider::ImProvider(CallMediaSession::Backends callBackends, QObject *parent)
    : QObject(parent)
    , _callMedia(std::make_unique<CallMediaSession>(std::move(callBackends)))
{
    // Mute and camera changes show on the call screen like any change of the call.
    connect(_callMedia.get(), &CallMediaSession::changed, this, [this] { _notify(ChangeSet::calls); });
    _amazonRealtime.onState = [this](bool up) { _onAmazonState(up); };
    _api.onSignedInElsewhere = [this] {
        if (_signedIn)
            logout(kSignedInElsewhere);
    };
}

ImProvider::~ImProvider()
{
    // Late continuations see the session as ended and leave this object alone.
    _epoch.reset();
    // The callbacks are cut before anything below shuts down, so none of it can call back into a
    // provider being destroyed.
    QObject::disconnect(_callMedia.get(), nullptr, this, nullptr);
    _api.onSignedInElsewhere = nullptr;
    _amazonRealtime.onState = nullptr;
    // Everything still waiting (joined sign-ins, requests on their way) is released now, while every
    // member is still in place: those coroutines run on to their ends inside this destructor, and
    // would otherwise stay suspended for good once the access manager goes.
    _authJoined.resumeAll();
    _api.shutDown();
    if (_socketChannel) {
        // Deleting an open socket can emit signals, so its connections to this object are cut
        // first.
        _socketChannel->disconnect(this);
        delete _socketChannel;
        _socketChannel = nullptr;
    }
}

User ImProvider::currentUser() const
{
    return _session.signedInUser ? *_session.signedInUser : MockData::currentUser();
}

DevicePush &ImProvider::_devicePush()
{
    if (!_push)
        _push = std::make_unique<DevicePush>(_api);
    return *_push;
}

// Calls with chats, users and chats again in one turn lead to a single changedParts() carrying
// chats and users.
void ImProvider::_notify(const ChangeSet &what)
{
    _pending |= what;
    if (_dirty)
        return;
    _dirty = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signals go out, so a slot that calls _notify() queues another
            // round. Cleared after them, that change would sit in _pending until some later call.
            _dirty = false;
            // Taking the set and emptying _pending in one step keeps changes made by slots out of
            // the set being announced.
            _lastChanges = std::exchange(_pending, ChangeSet());
            // The notice rows are brought up to date first, so listeners to either signal find
            // them current.
            if (_lastChanges.has(ChangeSet::notices))
                _noticeModel.sync(_session.chats.incomingNoticeList);
            emit changedParts(_lastChanges);
            emit changed();
        },
        Qt::QueuedConnection);
}

// The guard holds the epoch cell weakly, so it ends when the destructor releases the cell. A guard
// taken at 4 is live only while the cell still holds 4.
ImProvider::SessionGuard ImProvider::_guard() const
{
    SessionGuard guard;
    guard._cell = _epoch;
    guard._epoch = *_epoch;
    return guard;
}

void ImProvider::_ensureLive(const SessionGuard &guard)
{
    // Throwing, rather than returning a flag, unwinds the whole continuation, so no later write in
    // it can run.
    if (!guard.live())
        throw SessionEnded{};
}

void ImProvider::_onAmazonState(bool up)
{
    _session.realtime.amazonUp = up;
    // Coming up clears the error only while this back-end is the one in use; otherwise the text
    // may belong to another. Going down sets no error here.
    if (up && _session.realtime.provider == kAmazonBackend)
        _session.realtime.error.reset();
    _notify(ChangeSet::realtime);
}

QVariantMap ImProvider::qmlCurrentUser() const
{
    const User u = currentUser();
    // A missing avatar becomes an empty text, so bindings get a string either way.
    return {
        {QStringLiteral("id"), u.id},
        {QStringLiteral("imNumber"), u.imNumber},
        {QStringLiteral("nickname"), u.nickname},
        {QStringLiteral("username"), u.username},
        {QStringLiteral("avatarColor"), QColor::fromRgba(u.avatarColor)},
        {QStringLiteral("avatar"), u.avatar.value_or(QString())},
        {QStringLiteral("bio"), u.bio},
        {QStringLiteral("phone"), u.phone},
        {QStringLiteral("isOnline"), u.isOnline},
        {QStringLiteral("initials"), u.initials()},
    };
}

QString ImProvider::qmlCurrentUserId() const
{
    return currentUserId();
}

QVariant ImProvider::qmlSessionNotice() const
{
    // An invalid QVariant reaches QML as undefined, which keeps "no notice" apart from a text.
    return _kept.sessionNotice ? QVariant(*_kept.sessionNotice) : QVariant();
}

int ImProvider::qmlThemeMode() const
{
    return theme_mode::toCode(_kept.settings.themeMode);
}

QVariant ImProvider::qmlRealtimeError() const
{
    return _session.realtime.error ? QVariant(*_session.realtime.error) : QVariant();
}

void ImProvider::setViewingMoments(bool onScreen)
{
    // No notification is sent, so bindings are not re-evaluated for this flag alone.
    _session.moments.viewingMoments = onScreen;
}
