#pragma once

#include "mobile/providers/im_provider.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

// The rows of the desktop conversation list: `ImProvider.activeChats` (the filter and the display
// order are the provider's), each row's texts already formatted. The model follows the provider's
// `changed()` by comparing what it shows with the new state and emitting only the removes, moves,
// inserts and data changes between them, so delegates, the scroll position and the selection survive
// every ordinary change.
class ChatListModel : public QAbstractListModel {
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

    // What one row shows.
    struct Row {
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
        bool operator==(const Row &) const = default;
    };

    explicit ChatListModel(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    int count() const { return int(_rows.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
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

private:
    Row _rowFor(const Chat &chat) const;
    void _reindex(int from, int to);

    QPointer<ImProvider> _provider;
    QList<Row> _rows;
    // Row of each shown conversation, kept exact across every step of a sync.
    QHash<QString, int> _index;
};
