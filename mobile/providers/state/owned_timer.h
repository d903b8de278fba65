#pragma once

#include <QString>
#include <QTimer>
#include <map>
#include <memory>

namespace provider_detail {

// Stops a timer and lets the event loop delete it: a timer may be let go from inside its own timeout
// handler, where deleting it at once would pull the object out from under the running signal.
struct StopAndDeleteLater {
    void operator()(QTimer *timer) const
    {
        timer->stop();
        timer->deleteLater();
    }
};

// A timer that belongs to a piece of state: replacing or destroying that state stops it, so a timer
// of a state that has been let go can never fire into its successor.
using OwnedTimer = std::unique_ptr<QTimer, StopAndDeleteLater>;

// Running timers by key (a conversation id, a message id).
using TimerMap = std::map<QString, OwnedTimer>;

} // namespace provider_detail
