#pragma once

#include "mobile/models/active_call.h"

#include <QString>

namespace call_format {

// Talk time: "mm:ss" under an hour, "h:mm:ss" from one hour (hours not padded). A negative time, as a
// clock running behind the server's gives, shows as 00:00.
QString clock(qint64 seconds);

// The call screen's status line for the call's phase, direction, kind and medium; `elapsedSeconds` is
// the talk time of an active call.
QString status(const ActiveCall &call, qint64 elapsedSeconds);

} // namespace call_format
