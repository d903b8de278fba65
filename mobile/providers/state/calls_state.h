#pragma once

#include "mobile/models/active_call.h"
#include "mobile/models/call_record.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The call history and the one call in progress.
struct CallsState {
    QList<CallRecord> history;
    std::optional<ActiveCall> activeCall;
    // Sessions that ended on this computer: an invitation for one of them again is stale.
    QSet<QString> endedSessions;
};
