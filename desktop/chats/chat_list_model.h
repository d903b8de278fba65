#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/providers/im_provider.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

// What one row of the desktop conversation list shows.
struct ChatListRow {
    QString chatId;
    QString title;
    QString initials;
    quint32 avatarColor = 0;
    bool isGroup = false;
    bool online = false;
    QString presenceText;
    bool presenceOnline = false;
    bool pinned = false;
    bool muted = false;
    QString timeText;
    bool typing = false;
    QString typingText;
    QString draft;
    QString previewText;
    int unreadCount = 0;
    bool operator==(const ChatListRow &) const = default;
};

// The rows of the desktop conversation list: `ImProvider.activeChats` (the filter and the display
// order are the provider's), each row's texts already formatted. On every `changed()` of the provider
// the keyed rows are brought to the new state with only the removes, moves, inserts and data changes
// between them, so delegates, the scroll position and the selection survive every ordinary change.
class ChatListModel : public KeyedRowModel<ChatListRow> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ChatIdRole = Qt::UserRole + 1,
        TitleRole,
        InitialsRole,
        AvatarColorRole,
        IsGroupRole,
        OnlineRole,
        PresenceTextRole,
        PresenceOnlineRole,
        PinnedRole,
        MutedRole,
        TimeTextRole,
        TypingRole,
        TypingTextRole,
        DraftRole,
        PreviewTextRole,
        UnreadCountRole,
    };
    Q_ENUM(Role)

    using Row = ChatListRow;

    explicit ChatListModel(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    int count() const { return keyedRowCount(); }

    QHash<int, QByteArray> roleNames() const override;

    // The row showing that conversation; -1 when it is not shown.
    Q_INVOKABLE int indexOf(const QString &chatId) const;
    // The conversation id of a row; "" outside the list.
    Q_INVOKABLE QString chatIdAt(int row) const;

    // Brings the rows in line with the provider now (it also runs on every `changed()`).
    Q_INVOKABLE void sync();

signals:
    void providerChanged();
    void countChanged();

protected:
    const QString &keyOf(const Row &row) const override { return row.chatId; }
    QVariant roleData(const Row &row, int role) const override;
    QList<int> changedRoles(const Row &shown, const Row &next) const override;

private:
    Row _rowFor(const Chat &chat) const;

    QPointer<ImProvider> _provider;
};
