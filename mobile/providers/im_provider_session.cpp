#include "mobile/core/api/async.h"
#include "mobile/core/io/session_store.h"
#include "mobile/core/push/device_push.h"
#include "mobile/models/current_user.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/record_readers.h"
#include "mobile/core/api/api_path.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"

#include <QJsonValue>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace {
// The own profile as the server describes it; the signed-in user is online by definition.
User readOwnProfile(const QJsonValue &answer)
{
    if (!answer.isObject())
        throw JsonKindError(QStringLiteral("user"));
    User user = records::userFromProfile(answer.toObject());
    user.isOnline = true;
    return user;
}
} // namespace

QJsonObject ImProvider::_loginClient() const
{
    return {{QStringLiteral("device"), QStringLiteral("pc")},
        {QStringLiteral("platform"), QStringLiteral("Windows")}};
}

QCoro::Task<void> ImProvider::boot()
{
    const SessionGuard guard = _guard();
    const std::weak_ptr<quint64> alive = _epoch;
    bool failed = false;
    // A start-up that got no answer (offline, or the server too slow) says nothing about the token:
    // it is kept for the next start-up. A refusal, or an answer this client cannot read, ends it.
    bool keepToken = false;
    std::optional<QString> failure;
    try {
        const std::optional<QString> token = co_await SessionStore::readToken();
        _ensureLive(guard);
        if (token && !token->isEmpty()) {
            _api.token = *token;
            co_await _enterSession(guard);
            _signedIn = true;
            _startSync();
        }
    } catch (const SessionEnded &) {
        // A sign-out during start-up has already put everything in its signed-out place.
    } catch (const ApiException &e) {
        failed = true;
        failure = e.message;
        keepToken = e.unanswered();
    } catch (...) {
        failed = true;
        noteFailure(std::current_exception(), "boot");
    }
    if (failed && guard.live()) {
        if (failure == kSignedInElsewhere)
            _kept.sessionNotice = failure;
        _abandonEntry();
        if (!keepToken) {
            try {
                co_await SessionStore::clear();
            } catch (...) {
                // The next start-up will be refused the same token again.
                noteFailure(std::current_exception(), "boot");
            }
        }
    }
    if (!alive.expired()) {
        _booting = false;
        _notify(ChangeSet::everything());
    }
}

QCoro::Task<std::optional<QString>> ImProvider::login(QString account, QString password)
{
    QJsonObject body = _loginClient();
    body.insert(QStringLiteral("account"), account.trimmed());
    body.insert(QStringLiteral("password"), password);
    co_return co_await _runAuth(ApiPath("auth/login"), body);
}

QCoro::Task<std::optional<QString>> ImProvider::registerAccount(QString inviteCode,
    QString name, QString password, QString phone, QString username)
{
    QJsonObject body = _loginClient();
    body.insert(QStringLiteral("name"), name.trimmed());
    body.insert(QStringLiteral("username"), username.trimmed());
    body.insert(QStringLiteral("phone"), phone.trimmed());
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("invite_code"), inviteCode.trimmed());
    co_return co_await _runAuth(ApiPath("auth/register"), body);
}

// One sign-in at a time: a second press of Enter or of the button while one runs sends nothing and
// answers with the outcome of the running one, so the page never sees two sessions race.
QCoro::Task<std::optional<QString>> ImProvider::_runAuth(QString path, QJsonObject body)
{
    if (_authRunning) {
        const std::weak_ptr<quint64> joined = _epoch;
        co_await qCoro(this, &ImProvider::_authSettled);
        if (joined.expired())
            co_return kCannotConnect;
        co_return _authResult;
    }
    _authRunning = true;
    const SessionGuard guard = _guard();
    const std::weak_ptr<quint64> alive = _epoch;
    std::optional<QString> result;
    try {
        const QJsonValue answer = co_await _api.post(path, body);
        _ensureLive(guard);
        co_await _acceptAuth(answer, guard);
    } catch (...) {
        result = failureOf(std::current_exception(), kCannotConnect, "signIn");
    }
    if (alive.expired())
        co_return result;
    if (result && guard.live()) {
        // The attempt failed: nothing of it survives. A token it was given (and stored) goes again,
        // so the next start-up does not sign in silently after the page said it failed.
        const bool hadToken = _api.token.has_value();
        _abandonEntry();
        if (hadToken) {
            try {
                co_await SessionStore::clear();
            } catch (...) {
                noteFailure(std::current_exception(), "signIn");
            }
        }
        if (alive.expired())
            co_return result;
    }
    _authRunning = false;
    _authResult = result;
    emit _authSettled();
    co_return result;
}

QCoro::Task<void> ImProvider::_acceptAuth(QJsonValue answer, SessionGuard guard)
{
    if (!answer.isObject())
        throw JsonKindError(QStringLiteral("data"));
    const QJsonObject data = answer.toObject();
    const QString token = data.value(QLatin1String("token")).toString();
    if (token.isEmpty())
        throw ApiException(kLoginFailed);
    _api.token = token;
    co_await SessionStore::saveToken(token);
    _ensureLive(guard);
    const QJsonValue user = data.value(QLatin1String("user"));
    _session.signedInUser = readOwnProfile(user);
    setCurrentUserId(_session.signedInUser->id);
    co_await _enterSession(guard);
    _signedIn = true;
    _startSync();
    _notify(ChangeSet::everything());
}

QCoro::Task<void> ImProvider::_enterSession(SessionGuard guard)
{
    const QJsonValue me = co_await _api.get(ApiPath("me"));
    _ensureLive(guard);
    _session.signedInUser = readOwnProfile(me);
    setCurrentUserId(_session.signedInUser->id);

    // The list loads keep their previous state when they fail; only the local reads fail the entry.
    co_await refreshFriends();
    _ensureLive(guard);
    co_await refreshPresence();
    _ensureLive(guard);
    loadDrafts();
    loadHiddenMessages();

    co_await refreshConversations();
    _ensureLive(guard);
    // The moments feed and the call history are refreshed here once their families are wired in;
    // each swallows its own failure, as the wallet does.
    co_await refreshWallet();
    _ensureLive(guard);

    co_await refreshCallFeatures();
    _ensureLive(guard);
    co_await _loadSettings();
    _ensureLive(guard);
    co_await _loadCredentials(guard);
    _ensureLive(guard);
    fireAndForget(_devicePush().registerDevice());
}

QCoro::Task<void> ImProvider::_loadCredentials(SessionGuard guard)
{
    const QJsonValue answer = co_await _api.get(ApiPath("im/credentials"));
    _ensureLive(guard);
    if (!answer.isObject())
        throw JsonKindError(QStringLiteral("data"));
    const QJsonObject credentials = answer.toObject();
    const QJsonValue provider = credentials.value(QLatin1String("provider"));
    _session.realtime.provider = provider.isString() ? provider.toString() : kLocalBackend;

    _disconnectSocket();
    _session.realtime.tencentUp = false;
    _session.realtime.amazonUp = false;
    co_await _tencentRealtime.logout();
    _ensureLive(guard);
    co_await _amazonRealtime.logout();
    _ensureLive(guard);

    if (_session.realtime.provider == kLocalBackend) {
        _session.realtime.error.reset();
    } else if (_session.realtime.provider == kAmazonBackend) {
        const QJsonValue url = credentials.value(QLatin1String("messaging_session_url"));
        const QJsonValue wake = credentials.value(QLatin1String("wake_mode"));
        const std::optional<QString> error = co_await _amazonRealtime.login(
            url.toString(), wake.isString() ? wake.toString() : QStringLiteral("messaging_ws"));
        _ensureLive(guard);
        _session.realtime.error = error;
        _session.realtime.amazonUp = !error.has_value();
    } else {
        const std::optional<QString> error = co_await _tencentRealtime.login();
        _ensureLive(guard);
        _session.realtime.error = error;
        _session.realtime.tencentUp = false;
    }
    _connectSocket();
}

QCoro::Task<void> ImProvider::_probeSession()
{
    if (!_signedIn || !_api.token)
        co_return;
    try {
        co_await _api.get(ApiPath("me"));
    } catch (...) {
        noteFailure(std::current_exception(), "_probeSession");
        // The check only matters for its sign-out side effect, which the REST client runs itself.
    }
}

void ImProvider::_startSync()
{
    delete _syncTimer;
    _syncTimer = new QTimer(this);
    _syncTimer->setInterval(syncInterval);
    connect(_syncTimer, &QTimer::timeout, this, &ImProvider::_syncTick);
    _syncTimer->start();
}

void ImProvider::_syncTick()
{
    if (!_signedIn || _kept.pendingWrites > 0)
        return;
    fireAndForget(_probeSession());
    const bool channelUp = _session.realtime.provider == kLocalBackend ? _socketUp
        : _session.realtime.provider == kTencentBackend                ? _session.realtime.tencentUp
        : _session.realtime.provider == kAmazonBackend                 ? _session.realtime.amazonUp
                                                             : false;
    if (channelUp)
        return;
    fireAndForget(refreshConversations());
}

void ImProvider::logout(const QString &notice)
{
    if (!notice.isEmpty())
        _kept.sessionNotice = notice;
    if (_loggingOut)
        return;
    _loggingOut = true;
    _signedIn = false;
    // Every continuation of the ending session now finds it over.
    ++*_epoch;

    fireAndForget(_devicePush().unregisterDevice());
    _disconnectSocket();
    fireAndForget(_tencentRealtime.logout());
    fireAndForget(_amazonRealtime.logout());

    delete _syncTimer;
    _syncTimer = nullptr;

    // The cache writes of this turn are this person's: they land under their id before their
    // histories leave memory.
    _writeMessageCache();
    // Everything of this person goes at once: lists, directory, notices and their timers, the active
    // call, the back-end choice and the filters.
    _resetSession();

    fireAndForget(SessionStore::clear());
    _loggingOut = false;
    _notify(ChangeSet::everything());
}

void ImProvider::_abandonEntry()
{
    // Whatever the failed entry started (its socket, a refresh still waiting for its answer) belongs
    // to a session that never began.
    ++*_epoch;
    _signedIn = false;
    _disconnectSocket();
    delete _syncTimer;
    _syncTimer = nullptr;
    _resetSession();
}

void ImProvider::_resetSession()
{
    // A failed entry leaves nothing behind, and a write still owed must not outlive the histories it
    // would read.
    _cacheWrites.clear();
    _session = SessionState{};
    _api.token.reset();
    resetCurrentUserId();
}

std::optional<QString> ImProvider::takeSessionNotice()
{
    std::optional<QString> notice;
    notice.swap(_kept.sessionNotice);
    if (notice)
        _notify(ChangeSet::session);
    return notice;
}
