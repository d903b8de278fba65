#include "mobile/core/api/async.h"
#include "mobile/core/io/session_store.h"
#include "mobile/core/push/device_push.h"
#include "mobile/models/current_user.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/record_readers.h"
#include "mobile/providers/im_provider.h"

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
    std::optional<QString> failure;
    try {
        const std::optional<QString> token = co_await SessionStore::readToken();
        _ensureLive(guard);
        if (token && !token->isEmpty()) {
            api.token = *token;
            co_await _enterSession(guard);
            signedIn = true;
            _startSync();
        }
    } catch (const ApiException &e) {
        failed = true;
        failure = e.message;
    } catch (const SessionEnded &) {
        // A sign-out during start-up has already put everything in its signed-out place.
    } catch (...) {
        failed = true;
    }
    if (failed && guard.live()) {
        if (failure == kSignedInElsewhere)
            sessionNotice = failure;
        api.token.reset();
        signedIn = false;
        try {
            co_await SessionStore::clear();
        } catch (...) {
            // The next start-up will refuse the same token again; nothing else to do.
        }
    }
    if (!alive.expired()) {
        booting = false;
        _notify();
    }
}

QCoro::Task<std::optional<QString>> ImProvider::login(QString account, QString password)
{
    QJsonObject body = _loginClient();
    body.insert(QStringLiteral("account"), account.trimmed());
    body.insert(QStringLiteral("password"), password);
    co_return co_await _runAuth(QStringLiteral("/api/v1/auth/login"), body);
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
    co_return co_await _runAuth(QStringLiteral("/api/v1/auth/register"), body);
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
        const QJsonValue answer = co_await api.post(path, body);
        _ensureLive(guard);
        co_await _acceptAuth(answer, guard);
    } catch (const ApiException &e) {
        result = e.message;
    } catch (...) {
        result = kCannotConnect;
    }
    if (alive.expired())
        co_return result;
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
    api.token = token;
    co_await SessionStore::saveToken(token);
    _ensureLive(guard);
    const QJsonValue user = data.value(QLatin1String("user"));
    signedInUser = readOwnProfile(user);
    setCurrentUserId(signedInUser->id);
    co_await _enterSession(guard);
    signedIn = true;
    _startSync();
    _notify();
}

QCoro::Task<void> ImProvider::_enterSession(SessionGuard guard)
{
    const QJsonValue me = co_await api.get(QStringLiteral("/api/v1/me"));
    _ensureLive(guard);
    signedInUser = readOwnProfile(me);
    setCurrentUserId(signedInUser->id);

    // The list loads keep their previous state when they fail; only the local reads fail the entry.
    co_await refreshFriends();
    _ensureLive(guard);
    co_await refreshPresence();
    _ensureLive(guard);
    co_await loadDrafts();
    _ensureLive(guard);
    co_await loadHiddenMessages();
    _ensureLive(guard);

    co_await refreshConversations();
    _ensureLive(guard);
    // The moments feed, the wallet and the call history are refreshed here once their families are
    // wired in; each swallows its own failure.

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
    const QJsonValue answer = co_await api.get(QStringLiteral("/api/v1/im/credentials"));
    _ensureLive(guard);
    if (!answer.isObject())
        throw JsonKindError(QStringLiteral("data"));
    const QJsonObject credentials = answer.toObject();
    const QJsonValue provider = credentials.value(QLatin1String("provider"));
    realtimeProvider = provider.isString() ? provider.toString() : kLocalBackend;

    _disconnectSocket();
    tencentUp = false;
    amazonUp = false;
    co_await tencentRealtime.logout();
    _ensureLive(guard);
    co_await amazonRealtime.logout();
    _ensureLive(guard);

    if (realtimeProvider == kLocalBackend) {
        realtimeError.reset();
    } else if (realtimeProvider == kAmazonBackend) {
        const QJsonValue url = credentials.value(QLatin1String("messaging_session_url"));
        const QJsonValue wake = credentials.value(QLatin1String("wake_mode"));
        const std::optional<QString> error = co_await amazonRealtime.login(
            url.toString(), wake.isString() ? wake.toString() : QStringLiteral("messaging_ws"));
        _ensureLive(guard);
        realtimeError = error;
        amazonUp = !error.has_value();
    } else {
        const std::optional<QString> error = co_await tencentRealtime.login();
        _ensureLive(guard);
        realtimeError = error;
        tencentUp = false;
    }
    _connectSocket();
}

QCoro::Task<void> ImProvider::_probeSession()
{
    if (!signedIn || !api.token)
        co_return;
    try {
        co_await api.get(QStringLiteral("/api/v1/me"));
    } catch (...) {
        // The check only matters for its sign-out side effect, which the REST client runs itself.
    }
}

void ImProvider::_startSync()
{
    delete syncTimer;
    syncTimer = new QTimer(this);
    syncTimer->setInterval(syncInterval);
    connect(syncTimer, &QTimer::timeout, this, &ImProvider::_syncTick);
    syncTimer->start();
}

void ImProvider::_syncTick()
{
    if (!signedIn || pendingWrites > 0)
        return;
    fireAndForget(_probeSession());
    const bool channelUp = realtimeProvider == kLocalBackend ? socketUp
        : realtimeProvider == kTencentBackend                ? tencentUp
        : realtimeProvider == kAmazonBackend                 ? amazonUp
                                                             : false;
    if (channelUp)
        return;
    fireAndForget(refreshConversations());
}

void ImProvider::logout(const QString &notice)
{
    if (!notice.isEmpty())
        sessionNotice = notice;
    if (loggingOut)
        return;
    loggingOut = true;
    signedIn = false;
    // Every continuation of the ending session now finds it over.
    ++*_epoch;

    fireAndForget(_devicePush().unregisterDevice());
    _disconnectSocket();
    // The active call is dropped here, locally, once the call family is wired in.
    fireAndForget(tencentRealtime.logout());
    fireAndForget(amazonRealtime.logout());
    tencentUp = false;
    amazonUp = false;
    realtimeError.reset();

    delete syncTimer;
    syncTimer = nullptr;

    signedInUser.reset();
    api.token.reset();
    _clearPerUserState();
    realtimeProvider = kLocalBackend;
    resetCurrentUserId();
    chatQuery.clear();
    contactQuery.clear();

    fireAndForget(SessionStore::clear());
    loggingOut = false;
    _notify();
}

void ImProvider::_clearPerUserState()
{
    _chats.clear();
    _messages.clear();
    knownUsers.clear();
    friendIds.clear();
    blockedIds.clear();
    olderMessageIds.clear();
    historyAtStart.clear();
    onlineIds.clear();
    drafts.clear();
    hiddenMessageIds.clear();
    momentsAtEnd = false;
    myMomentsAtEnd = false;
    myMomentsLoaded = false;
    momentsUnread = 0;
    viewingMoments = false;
    walletAtEnd = false;
    walletBalance = 0;
    walletFrozen = 0;
    transactionList.clear();
    withdrawalList.clear();
    _calls.clear();
    // Group details, payout accounts and message notices belong to the person who signed out; the
    // next person at this computer must not see them, not even until their own entry replaces them.
    _groupProfiles.clear();
    payoutAccountList.clear();
    qDeleteAll(_noticeTimers);
    _noticeTimers.clear();
    incomingNoticeList.clear();
}

std::optional<QString> ImProvider::takeSessionNotice()
{
    std::optional<QString> notice;
    notice.swap(sessionNotice);
    if (notice)
        _notify();
    return notice;
}
