/*
 * Turns a talk time and a call's state into the text of the call screen; status() builds on
 * clock() once a call is active.
 */
#include "call_format.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace call_format {

QString clock(qint64 seconds)
{
    const qint64 s = std::max<qint64>(0, seconds);
    const qint64 h = s / 3600;
    const auto two = [](qint64 n) { return QString::number(n).rightJustified(2, u'0'); };
    // Minutes wrap at 60 because hours are written apart: 3725 seconds gives h = 1, 62 % 60 = 2
    // and 5, so "1:02:05".
    const QString mmss = two((s / 60) % 60) + u':' + two(s % 60);
    return h > 0 ? QString::number(h) + u':' + mmss : mmss;
}

QString status(const ActiveCall &call, qint64 elapsedSeconds)
{
    const bool group = call.kind == 2;
    const bool video = call.media == 2;
    switch (call.phase) {
    case CallPhase::ringing:
        if (call.isOutgoing) {
            if (group)
                return video ? u"正在发起群视频…"_s : u"正在发起群语音…"_s;
            return video ? u"正在视频呼叫…"_s : u"正在呼叫…"_s;
        }
        if (group)
            return video ? u"邀请你加入群视频"_s : u"邀请你加入群语音"_s;
        return video ? u"邀请你视频通话"_s : u"邀请你语音通话"_s;
    case CallPhase::connecting:
        return u"正在连接…"_s;
    case CallPhase::active:
        // A group call with 3 joined ids at 75 seconds reads "01:15 · 3 人".
        if (group)
            return clock(elapsedSeconds) + u" · "_s + QString::number(call.joinedIds.size()) + u" 人"_s;
        return clock(elapsedSeconds);
    case CallPhase::ended:
        return call.error.value_or(u"通话已结束"_s);
    }
    return QString();
}

} // namespace call_format
