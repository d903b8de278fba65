#include "people_format.h"

#include "mobile/providers/im_provider.h"

using namespace Qt::Literals::StringLiterals;

namespace people {

QString lastSeenText(const std::optional<QDateTime> &lastSeen, const QDateTime &now)
{
    if (!lastSeen || !lastSeen->isValid())
        return u"离线"_s;
    // A time ahead of our clock (another device's skew) reads as just now.
    const qint64 seconds = std::max<qint64>(0, lastSeen->secsTo(now));
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + u" 分钟前在线"_s;
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + u" 小时前在线"_s;
    return QString::number(hours / 24) + u" 天前在线"_s;
}

QString statusText(bool online, const std::optional<QDateTime> &lastSeen, const QDateTime &now)
{
    return online ? u"在线"_s : lastSeenText(lastSeen, now);
}

QString privateCallRefusal(const ImProvider &provider, bool video)
{
    if (video ? !provider.settings().privateVideoCallsOn : !provider.settings().privateVoiceCallsOn)
        return video ? u"私聊视频通话未开启"_s : u"私聊语音通话未开启"_s;
    if (provider.session().calls.activeCall)
        return u"当前已有通话"_s;
    return u"桌面端暂不支持通话"_s;
}

} // namespace people
