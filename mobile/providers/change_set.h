#pragma once

#include <QMetaType>
#include <QSet>
#include <QString>
#include <initializer_list>

// What one coalesced notification of ImProvider says changed. Models and view-models re-read only
// the parts they show; for messages and typing they also learn which conversations were touched.
class ChangeSet {
public:
    enum Part : unsigned {
        // The conversation list: records, order, unread counts, pins, drafts, the filter.
        chats = 1u << 0,
        // Messages of the conversations in messageChats().
        messages = 1u << 1,
        // The user directory, friends, blocks, remarks and the contact filter.
        users = 1u << 2,
        // Signed in or out, start-up, the own profile, the sign-in page's notice.
        session = 1u << 3,
        // Theme, notifications, read receipts and the call switches.
        settings = 1u << 4,
        // The in-app notices of new messages.
        notices = 1u << 5,
        // Who types in the conversations in typingChats().
        typing = 1u << 6,
        // Who is online and when they were last seen.
        presence = 1u << 7,
        // The socket and the realtime back-end: up or down, connection count, channel errors.
        realtime = 1u << 8,
        groups = 1u << 9,
        moments = 1u << 10,
        wallet = 1u << 11,
        redPackets = 1u << 12,
        calls = 1u << 13,
    };
    static constexpr unsigned kEverything = (1u << 14) - 1;

    ChangeSet() = default;
    ChangeSet(Part part) : _parts(part) { }
    ChangeSet(std::initializer_list<Part> parts)
    {
        for (Part p : parts)
            _parts |= p;
    }

    // Every part, every conversation: for a change too broad to name (sign-out, a test poking state).
    static ChangeSet everything()
    {
        ChangeSet all;
        all._parts = kEverything;
        all._allChats = true;
        return all;
    }
    static ChangeSet messagesOf(const QString &chatId)
    {
        ChangeSet set;
        set._parts = messages;
        set._messageChats.insert(chatId);
        return set;
    }
    // The messages of every conversation (the hidden ids were replaced as a whole).
    static ChangeSet allMessages()
    {
        ChangeSet set;
        set._parts = messages;
        set._allChats = true;
        return set;
    }
    static ChangeSet typingOf(const QString &chatId)
    {
        ChangeSet set;
        set._parts = typing;
        set._typingChats.insert(chatId);
        return set;
    }

    ChangeSet &operator|=(const ChangeSet &other)
    {
        _parts |= other._parts;
        _allChats = _allChats || other._allChats;
        _messageChats.unite(other._messageChats);
        _typingChats.unite(other._typingChats);
        return *this;
    }
    friend ChangeSet operator|(ChangeSet a, const ChangeSet &b) { return a |= b; }

    bool isEmpty() const { return _parts == 0; }
    bool has(Part part) const { return (_parts & part) != 0; }
    bool hasAny(std::initializer_list<Part> parts) const
    {
        for (Part p : parts) {
            if (has(p))
                return true;
        }
        return false;
    }
    // Some part named in `parts` is in this set as well; the conversations are not compared.
    bool hasAnyOf(const ChangeSet &parts) const { return (_parts & parts._parts) != 0; }
    // The messages of this conversation changed.
    bool touchesMessagesOf(const QString &chatId) const
    {
        return has(messages) && (_allChats || _messageChats.contains(chatId));
    }
    // Who types in this conversation changed.
    bool touchesTypingOf(const QString &chatId) const
    {
        return has(typing) && (_allChats || _typingChats.contains(chatId));
    }
    const QSet<QString> &messageChats() const { return _messageChats; }
    const QSet<QString> &typingChats() const { return _typingChats; }

    bool operator==(const ChangeSet &) const = default;

private:
    unsigned _parts = 0;
    bool _allChats = false;
    QSet<QString> _messageChats;
    QSet<QString> _typingChats;
};

Q_DECLARE_METATYPE(ChangeSet)
