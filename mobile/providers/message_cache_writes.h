#pragma once

#include "mobile/models/message.h"

#include <QList>
#include <QString>
#include <map>
#include <utility>

// The message cache writes owed for conversations changed since the last write, each under the user it
// was owed for. A conversation changed many times in one event-loop turn (a burst of live frames, a
// fetch that follows a frame) is written once, and a write never looks up whose cache it is at the
// time it runs: by then a sign-out may have made somebody else current.
class MessageCacheWrites {
public:
    struct Owed {
        QString user;
        QString chat;
        // The history held in memory replaces the cached one.
        bool history = false;
        // Messages that replace or join the cached ones, in the order they came, after the history.
        QList<Message> messages;
    };

    // The history in memory is what the cache should hold; messages owed before are part of it.
    void oweHistory(const QString &user, const QString &chat)
    {
        Owed &owed = _entry(user, chat);
        owed.history = true;
        owed.messages.clear();
    }
    // One message goes into the cache on top of whatever else is owed; a later copy of the same
    // message replaces an earlier one.
    void oweMessage(const QString &user, const QString &chat, const Message &message)
    {
        Owed &owed = _entry(user, chat);
        owed.messages.removeIf([&message](const Message &m) { return m.id == message.id; });
        owed.messages.append(message);
    }
    // Nothing is owed any more: the conversation's cache has just been removed.
    void forget(const QString &user, const QString &chat) { _owed.erase({user, chat}); }

    bool isEmpty() const { return _owed.empty(); }
    void clear() { _owed.clear(); }
    // Everything owed, leaving nothing.
    QList<Owed> take()
    {
        QList<Owed> out;
        out.reserve(qsizetype(_owed.size()));
        for (auto &entry : _owed)
            out.append(std::move(entry.second));
        _owed.clear();
        return out;
    }

private:
    Owed &_entry(const QString &user, const QString &chat)
    {
        auto [it, added] = _owed.try_emplace({user, chat});
        if (added) {
            it->second.user = user;
            it->second.chat = chat;
        }
        return it->second;
    }

    std::map<std::pair<QString, QString>, Owed> _owed;
};
