#include "mobile/models/json_reader.h"
#include "mobile/core/api/api_path.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"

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
