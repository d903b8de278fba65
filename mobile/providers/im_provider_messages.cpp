#include "mobile/core/io/chat_history_store.h"
#include "mobile/providers/im_provider.h"

QCoro::Task<void> ImProvider::loadHiddenMessages()
{
    if (!signedInUser || signedInUser->id.isEmpty())
        co_return;
    const SessionGuard guard = _guard();
    const QString user = signedInUser->id;
    QHash<QString, QSet<QString>> stored = co_await ChatHistoryStore::readAllHidden(user);
    _ensureLive(guard);
    hiddenMessageIds = std::move(stored);
    _notify();
}
