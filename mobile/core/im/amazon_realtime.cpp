/*
 * Login answers with a fixed refusal and touches no state; logout empties the members before it
 * reports false.
 */
#include "mobile/core/im/amazon_realtime.h"

QCoro::Task<std::optional<QString>> AmazonRealtime::login(
    QString messagingSessionUrl, QString wakeMode)
{
    co_return kUnsupported;
}

QCoro::Task<void> AmazonRealtime::logout()
{
    _connection.clear();
    _listener.clear();
    _messagingSession.clear();
    // Calling an empty std::function throws, so an unset callback is skipped.
    if (onState)
        onState(false);
    co_return;
}
