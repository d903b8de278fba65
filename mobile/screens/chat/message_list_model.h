#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/models/message.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqml.h>
#include <functional>

// What a row shows about its sender; the conversation decides it (display name or group nickname).
struct MessageSender {
    bool known = false; // the directory knows the sender
    QString name;
    QString initials;
    quint32 avatarColor = 0xFF3390EC;
    QString avatar;

    bool operator==(const MessageSender &) const = default;
};

// One row of a conversation: the message and what its decoration was worked out from.
struct MessageRow {
    Message message;
    // The message above when the time line was worked out.
    QString prevId;
    QDateTime prevTime;
    MessageSender sender;
};

// The rows of one conversation, keyed by message id, oldest first, with an optional typing row at the
// end. `sync` brings the rows to the new list with the inserts, removes, moves and dataChanged (with
// the roles that changed) between the two, so delegates, the scroll position and the rows above an
// insert stay as they are. The per-row roles (time line, sender area, sender name) are worked out here.
class MessageListModel : public KeyedRowModel<MessageRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the conversation view-model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int messageCount READ messageCount NOTIFY countChanged)

public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        TypeRole, // MessageType position
        ContentRole,
        OutgoingRole,
        CreatedAtRole,
        FileNameRole,
        FileSizeRole, // -1 when absent
        ReplyLabelRole, // empty without a quote
        ReadLabelRole, // outgoing messages with a read count only
        RedPacketLabelRole,
        RedPacketFadedRole,
        SenderIdRole,
        SenderNameRole,
        ShowSenderRole,
        SenderAreaRole, // SenderArea
        AvatarInitialsRole,
        AvatarColorRole,
        AvatarRole,
        DateSeparatorRole, // the row starts with a time line
        IsTypingRowRole,
    };
    Q_ENUM(Role)
    enum SenderArea { noSenderArea, avatarArea, emptyArea };
    Q_ENUM(SenderArea)

    using SenderLookup = std::function<MessageSender(const QString &senderId)>;

    explicit MessageListModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows to `messages` (plus the typing row when `typingRow`). Each distinct sender is
    // asked once per sync, so a renamed friend or a loaded profile reaches exactly that sender's rows.
    // A message id listed twice is shown once.
    void sync(const QList<Message> &messages, bool typingRow, const SenderLookup &lookup);

    int count() const { return rowCount(); }
    int messageCount() const { return keyedRowCount(); }
    // Row of a message id; -1 when not shown.
    Q_INVOKABLE int indexOfId(const QString &messageId) const;
    Q_INVOKABLE QString idAt(int row) const;
    const Message *messageAt(int row) const;
    const Message *messageById(const QString &id) const;
    // Sender names are shown above incoming messages of a group only.
    void setGroup(bool group);

signals:
    void countChanged();

protected:
    const QString &keyOf(const MessageRow &row) const override { return row.message.id; }
    QVariant roleData(const MessageRow &row, int role) const override;
    QVariant trailingData(int trailingRow, int role) const override;

private:
    using Row = MessageRow;

    Row _makeRow(const Message &m, const Message *previous, const SenderLookup &lookup);
    MessageSender _senderFor(const QString &senderId, const SenderLookup &lookup);
    QList<int> _redecorate(Row &row, const Message &m, const Message *previous, const SenderLookup &lookup);

    bool _group = false;
    // The last answer for every sender shown, and the senders whose answer changed in this sync.
    QHash<QString, MessageSender> _senderCache;
    QSet<QString> _changedSenders;
};
