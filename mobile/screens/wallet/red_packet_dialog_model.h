#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/models/message.h"
#include "red_packet_rules.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqml.h>
#include <optional>
#include <qcoro/qcorotask.h>

class ImProvider;
class ChangeSet;

struct RedPacketClaimRow {
    QString key;
    QString name;
    QString amountText;
};

// Who claimed how much, in the packet's order.
class RedPacketClaimModel : public KeyedRowModel<RedPacketClaimRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the red packet dialog's model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, AmountTextRole };
    using KeyedRowModel::KeyedRowModel;

    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }
    void sync(const QList<RedPacketClaimRow> &rows);

signals:
    void countChanged();

protected:
    const QString &keyOf(const RedPacketClaimRow &row) const override { return row.key; }
    QVariant roleData(const RedPacketClaimRow &row, int role) const override;
};

// The red packet dialog over a tapped red packet message: who sent it, whether "開" is offered, the
// outcome in words and the claim list. It follows the live message in the provider, so a detail or a
// claim that lands there redraws it; the message as tapped stands in when the live one is gone.
class RedPacketDialogModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // Both fixed once the model is complete.
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY idsChanged)
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY idsChanged)

    Q_PROPERTY(QString senderInitials READ senderInitials NOTIFY changed)
    Q_PROPERTY(QString senderLine READ senderLine NOTIFY changed)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
    Q_PROPERTY(bool opening READ opening NOTIFY changed)
    Q_PROPERTY(bool opened READ opened NOTIFY changed)
    Q_PROPERTY(bool detailLoaded READ detailLoaded NOTIFY changed)
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
    Q_PROPERTY(bool checkMark READ checkMark NOTIFY changed)
    Q_PROPERTY(bool allClaimedLine READ allClaimedLine NOTIFY changed)
    // The claim list shows once the detail was fetched, for a message that carries a packet.
    Q_PROPERTY(bool claimsShown READ claimsShown NOTIFY changed)
    Q_PROPERTY(RedPacketClaimModel *claims READ claims CONSTANT)

public:
    explicit RedPacketDialogModel(QObject *parent = nullptr);
    // For tests: a model over this provider and the message as tapped, complete at once.
    RedPacketDialogModel(ImProvider *provider, const QString &chatId, const Message &tapped, QObject *parent = nullptr);

    void classBegin() override { }
    void componentComplete() override;

    QString chatId() const { return _chatId; }
    void setChatId(const QString &id);
    QString messageId() const { return _messageId; }
    void setMessageId(const QString &id);

    QString senderInitials() const;
    QString senderLine() const;
    QString greeting() const;
    bool canOpen() const { return redpacketrules::canOpen(facts()); }
    bool opening() const { return _opening; }
    bool opened() const { return _opened; }
    bool detailLoaded() const { return _detailLoaded; }
    QString resultText() const { return redpacketrules::resultText(facts()); }
    bool checkMark() const { return redpacketrules::showsCheckMark(facts()); }
    bool allClaimedLine() const { return redpacketrules::showsAllClaimedLine(facts()); }
    bool claimsShown() const { return _detailLoaded && facts().data.has_value(); }
    RedPacketClaimModel *claims() { return &_claims; }

    // What the rules decide from.
    redpacketrules::DialogFacts facts() const;

    // After the dialog's first frame: fetches the detail, then shows the claim list.
    Q_INVOKABLE void start();
    QCoro::Task<void> startNow();
    // "開".
    Q_INVOKABLE void open();
    QCoro::Task<void> openNow();

signals:
    void idsChanged();
    void changed();

private:
    void _attach();
    void _onChanged(const ChangeSet &what);
    void _refresh();
    std::optional<Message> _liveMessage() const;
    QString _senderId() const;

    QPointer<ImProvider> _provider;
    QString _chatId;
    QString _messageId;
    std::optional<Message> _tapped;
    bool _completed = false;
    bool _opening = false;
    bool _opened = false;
    bool _detailLoaded = false;
    std::optional<double> _claimedAmount;
    std::optional<QString> _claimError;
    RedPacketClaimModel _claims;
};
