#pragma once

#include "conversation_view_model.h"
#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <qcoro/qcorotask.h>

// The selection mode of the full-page conversation screen and its batch actions. It starts from one
// message and ends with the close button, "取消", the back action or a batch that went through; an
// empty selection keeps it on. The batch actions act on the selected messages that the list shows, in
// list order; the set keeps ids whose messages have left the list meanwhile.
class MessageSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY changed)
    Q_PROPERTY(ConversationViewModel *conversation READ conversation WRITE setConversation NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY changed)
    // "已选 N 条", N counting every selected id.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool canForward READ canAct NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canAct NOTIFY changed)
    // Only for a shown selection of one's own messages, also for a group's owner.
    Q_PROPERTY(bool canDeleteEveryone READ canDeleteEveryone NOTIFY changed)
    // The third button: "对所有人" in a group, "对双方" otherwise.
    Q_PROPERTY(QString everyoneButtonText READ everyoneButtonText NOTIFY changed)

public:
    explicit MessageSelection(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    ConversationViewModel *conversation() const { return _conversation; }
    void setConversation(ConversationViewModel *conversation);

    bool active() const { return _active; }
    QStringList selectedIds() const;
    QString title() const;
    bool canAct() const { return !_selected.isEmpty(); }
    bool canDeleteEveryone() const;
    QString everyoneButtonText() const;

    // From the menu's "多选": the message is the only one selected; the quote and the search go.
    Q_INVOKABLE void enter(const QString &messageId);
    Q_INVOKABLE void toggle(const QString &messageId);
    Q_INVOKABLE void exit();

    // The selected messages the list shows, in its order.
    QList<Message> selectedInOrder() const;

    // Why a batch forward cannot start, or empty when it can (the screen then asks for the target).
    Q_INVOKABLE QString forwardRefusal() const;
    Q_INVOKABLE void forwardTo(const QString &targetChatId);
    QCoro::Task<void> forwardNow(QString targetChatId);

    // {refusal} when the batch cannot start, else the question {title, message, confirmText, danger}.
    Q_INVOKABLE QVariantMap deleteLocalQuestion() const;
    Q_INVOKABLE void deleteLocal();
    QCoro::Task<void> deleteLocalNow();
    Q_INVOKABLE QVariantMap deleteEveryoneQuestion() const;
    Q_INVOKABLE void deleteEveryone();
    QCoro::Task<void> deleteEveryoneNow();

signals:
    void changed();
    // The mode has begun: the screen closes its search field and its composer's panel.
    void entered();
    void notice(const QString &text);

private:
    QString _chatId() const;
    bool _isGroup() const;
    void _dropQuoteAmong(const QList<QString> &ids);

    QPointer<ImProvider> _provider;
    QPointer<ConversationViewModel> _conversation;
    bool _active = false;
    QSet<QString> _selected;
};
