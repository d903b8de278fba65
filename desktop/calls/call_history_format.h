#pragma once

#include "mobile/models/call_record.h"

#include <QDateTime>
#include <QString>

// The texts of the desktop call history.
namespace call_history_format {

// The time of an entry by the whole days elapsed since it (not by calendar date): the time of day
// within a day, "昨天" from one day, a month/day date with time from two days, and also for a time
// more than a day ahead.
QString time(const QDateTime &at, const QDateTime &now);

// Whole minutes (not capped at 59, at least two digits), ":", seconds: 75 gives 01:15, 3725 gives
// 62:05.
QString duration(qint64 seconds);

// Direction, medium and, from one second on, the duration: "未接 (视频)", "来电 (语音) · 01:01".
QString label(const CallRecord &record);

} // namespace call_history_format
