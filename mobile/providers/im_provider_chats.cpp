#include "mobile/core/io/chat_history_store.h"
#include "mobile/providers/im_provider.h"

// Drafts are read once per session entry; a failing read fails the entry, since typing over a draft
// that was never loaded would silently replace it.
QCoro::Task<void> ImProvider::loadDrafts()
{
    if (!signedInUser || signedInUser->id.isEmpty())
        co_return;
    const SessionGuard guard = _guard();
    const QString user = signedInUser->id;
    QHash<QString, QString> stored = co_await ChatHistoryStore::readDrafts(user);
    _ensureLive(guard);
    drafts = std::move(stored);
    _notify();
}

int ImProvider::totalUnread() const
{
    if (!notificationsOn)
        return 0;
    int total = 0;
    for (const Chat &chat : _chats) {
        if (!chat.isMuted)
            total += chat.unreadCount;
    }
    return total;
}
