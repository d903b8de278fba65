#include "mobile/core/api/api_path.h"
#include "mobile/core/io/chat_history_store.h"
#include "mobile/data/mock_data.h"
#include "mobile/models/color.h"
#include "mobile/models/json_reader.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"
#include "mobile/providers/provider_answers.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
bool onUnlessFalse(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    return !(v.isBool() && !v.toBool());
}
} // namespace

void ImProvider::_applySettings(const QJsonObject &settings)
{
    _kept.settings.themeMode = theme_mode::fromCode(json::integer(settings, QLatin1String("theme_mode"), 1));
    _kept.settings.notificationsOn = onUnlessFalse(settings, QLatin1String("notifications_enabled"));
    _kept.settings.readReceiptsOn = onUnlessFalse(settings, QLatin1String("read_receipts_enabled"));
}

QCoro::Task<void> ImProvider::_loadSettings()
{
    const SessionGuard guard = _guard();
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("me/settings"));
        if (guard.live() && answer.isObject())
            _applySettings(answer.toObject());
    } catch (...) {
        noteFailure(std::current_exception(), "_loadSettings");
        // The settings keep their values; the page shows no failure for them.
    }
}

QCoro::Task<std::optional<QString>> ImProvider::_saveSettings(QJsonObject partial)
{
    const SessionGuard guard = _guard();
    try {
        const QJsonValue answer = co_await _api.put(ApiPath("me/settings"), partial);
        _ensureLive(guard);
        // The answer is the whole settings object: keys it leaves out mean their defaults.
        if (answer.isObject())
            _applySettings(answer.toObject());
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kSaveFailed, "_saveSettings");
    }
}

template <typename T>
QCoro::Task<void> ImProvider::_setLocalFirst(T SettingsState::*field, T value, QJsonObject body, ChangeSet parts)
{
    const SessionGuard guard = _guard();
    const T old = _kept.settings.*field;
    _kept.settings.*field = value;
    _notify(parts);
    const auto failure = co_await _saveSettings(body);
    // Undone only while this change is still what shows: neither a later choice of the user nor the
    // next session is overwritten by the answer to an earlier request.
    if (failure && guard.live() && _kept.settings.*field == value) {
        _kept.settings.*field = old;
        _notify(parts);
    }
}

QCoro::Task<void> ImProvider::setThemeMode(ThemeMode mode)
{
    return _setLocalFirst(&SettingsState::themeMode, mode,
        QJsonObject{{u"theme_mode"_s, theme_mode::toCode(mode)}}, ChangeSet(ChangeSet::settings));
}

QCoro::Task<void> ImProvider::setNotificationsEnabled(bool on)
{
    // The unread badge counts nothing while notifications are off.
    return _setLocalFirst(&SettingsState::notificationsOn, on, QJsonObject{{u"notifications_enabled"_s, on}},
        ChangeSet{ChangeSet::settings, ChangeSet::chats});
}

QCoro::Task<void> ImProvider::setReadReceiptsEnabled(bool on)
{
    // The switch is set before the task's first wait, so the demotion sees it off. Demoted marks stay
    // demoted even when the save is refused: the server sends them again with the next fetch if they
    // hold.
    QCoro::Task<void> saving = _setLocalFirst(&SettingsState::readReceiptsOn, on,
        QJsonObject{{u"read_receipts_enabled"_s, on}}, ChangeSet(ChangeSet::settings));
    if (!on)
        _demoteOwnReadReceipts();
    return saving;
}

void ImProvider::_demoteOwnReadReceipts()
{
    if (!_session.signedInUser)
        return;
    const QString me = _session.signedInUser->id;
    ChangeSet touched;
    for (auto it = _session.messages.byChat.begin(); it != _session.messages.byChat.end(); ++it) {
        bool changed = false;
        for (Message &m : it.value()) {
            if (m.senderId != me)
                continue;
            const bool read = m.status == MessageStatus::read;
            if (!read && !m.readCount && !m.memberCount)
                continue;
            MessageChange change;
            if (read)
                change.status = MessageStatus::delivered;
            change.readCount = std::optional<int>();
            change.memberCount = std::optional<int>();
            m = m.copyWith(change);
            changed = true;
        }
        if (changed) {
            touched |= ChangeSet::messagesOf(it.key());
            _persistMessages(it.key());
        }
    }
    if (!touched.isEmpty())
        _notify(touched);
}

QCoro::Task<void> ImProvider::refreshCallFeatures()
{
    const SessionGuard guard = _guard();
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("call-features"));
        if (!guard.live() || !answer.isObject())
            co_return;
        const QJsonObject features = answer.toObject();
        _kept.settings.groupVoiceCallsOn = onUnlessFalse(features, QLatin1String("group_voice_enabled"));
        _kept.settings.groupVideoCallsOn = onUnlessFalse(features, QLatin1String("group_video_enabled"));
        _kept.settings.privateVoiceCallsOn = onUnlessFalse(features, QLatin1String("private_voice_enabled"));
        _kept.settings.privateVideoCallsOn = onUnlessFalse(features, QLatin1String("private_video_enabled"));
        _notify(ChangeSet::settings);
    } catch (...) {
        noteFailure(std::current_exception(), "refreshCallFeatures");
        // All switches stay as they were (on until the first successful load).
    }
}

// ---- profile -----------------------------------------------------------------------------------

QString ImProvider::_normalizePhone(const QString &phone)
{
    QString digits;
    digits.reserve(phone.size());
    for (const QChar c : phone) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    // A number typed with its country code keeps the national part.
    return digits.size() > 11 ? digits.right(11) : digits;
}

QString ImProvider::_hexColor(const QColor &color)
{
    const auto channel
        = [](float value) { return std::clamp(static_cast<int>(std::lround(value * 255.0)), 0, 255); };
    const quint32 rgb = (quint32(channel(color.redF())) << 16) | (quint32(channel(color.greenF())) << 8)
        | quint32(channel(color.blueF()));
    return argb::toHex(rgb);
}

QCoro::Task<std::optional<QString>> ImProvider::updateProfile(quint32 avatarColor,
    std::optional<QString> avatarPath, QString bio, bool removeAvatar, QString nickname, QString phone,
    bool avatarChanged)
{
    const QString name = nickname.trimmed();
    if (name.isEmpty())
        co_return kNicknameEmpty;
    const QString normalized = _normalizePhone(phone);
    if (phone.trimmed().isEmpty())
        co_return kPhoneMissing;
    static const QRegularExpression mobile(u"^1\\d{10}$"_s);
    if (!mobile.match(normalized).hasMatch())
        co_return kPhoneInvalid;

    const SessionGuard guard = _guard();
    QString avatar;
    if (!avatarChanged) {
        avatar = currentUser().avatar.value_or(QString());
    } else if (avatarPath && !avatarPath->isEmpty() && !removeAvatar) {
        if (ApiClient::isRemoteMedia(*avatarPath)) {
            avatar = *avatarPath;
        } else {
            try {
                const QJsonObject stored = co_await _api.upload(ApiPath("upload/image"), *avatarPath);
                _ensureLive(guard);
                avatar = json::text(stored, QLatin1String("url"));
            } catch (...) {
                co_return failureOf(std::current_exception(), kAvatarUploadFailed, "updateProfile upload");
            }
        }
    }

    try {
        const QJsonObject body{{u"nickname"_s, name}, {u"bio"_s, bio.trimmed()}, {u"avatar"_s, avatar},
            {u"avatar_color"_s, _hexColor(QColor::fromRgba(avatarColor))}, {u"phone"_s, normalized}};
        const QJsonValue answer = co_await _api.put(ApiPath("me"), body);
        _ensureLive(guard);
        User user = _userFromProfile(provider_detail::objectAnswer(answer));
        user.isOnline = true;
        _session.signedInUser = std::move(user);
        _notify({ChangeSet::session, ChangeSet::users});
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kSaveFailed, "updateProfile");
    }
}

// ---- password ----------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> ImProvider::changePassword(QString newPassword, QString oldPassword)
{
    // Counted as typed: blanks are characters of a password.
    if (newPassword.size() < kMinPasswordLength)
        co_return kPasswordTooShort;
    if (newPassword == oldPassword)
        co_return kPasswordUnchanged;
    try {
        // The texts live only in this request's body; nothing of them is logged or kept.
        const QJsonObject body{{u"old_password"_s, oldPassword}, {u"new_password"_s, newPassword}};
        co_await _api.put(ApiPath("me/password"), body);
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kChangeFailed, "changePassword");
    }
}

// ---- help page ---------------------------------------------------------------------------------

QCoro::Task<HelpPageResult> ImProvider::loadHelpPage()
{
    try {
        const QJsonObject page = provider_detail::objectAnswer(co_await _api.get(ApiPath("pages/help")));
        co_return HelpPageResult{json::text(page, QLatin1String("content")), std::nullopt,
            json::text(page, QLatin1String("title"))};
    } catch (...) {
        co_return HelpPageResult{{}, failureOf(std::current_exception(), kCannotConnect, "loadHelpPage"), {}};
    }
}

// ---- local cache -------------------------------------------------------------------------------

QCoro::Task<int> ImProvider::localCacheCount()
{
    if (!_session.signedInUser || _session.signedInUser->id.isEmpty())
        co_return 0;
    co_return ChatHistoryStore::count(_session.signedInUser->id);
}

QCoro::Task<void> ImProvider::clearLocalCache()
{
    if (!_session.signedInUser || _session.signedInUser->id.isEmpty())
        co_return;
    // A cache write still owed from this turn would put a conversation back after the removal.
    _writeMessageCache();
    // Only the cached messages go: a draft would be lost for good, and a message deleted on this
    // computer would come back with the next fetch if its hidden id went with them.
    ChatHistoryStore::clearMessages(_session.signedInUser->id);
    _session.messages.byChat.clear();
    _session.messages.olderMessageIds.clear();
    _session.messages.historyAtStart.clear();
    _notify(ChangeSet::allMessages() | ChangeSet(ChangeSet::chats));
}
