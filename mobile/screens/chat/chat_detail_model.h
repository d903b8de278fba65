#pragma once

#include "conversation_view_model.h"
#include "mobile/providers/change_set.h"
#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <chrono>
#include <qcoro/qcorotask.h>

class QTimer;

// What the full-page conversation screen has beyond the rules both conversation views share (those
// are the ConversationViewModel's): its title line, the group notice strip, the jump to a quoted
// message and the tint of a revealed row, its additions to the message menu and its forward targets.
// The page makes one beside its ConversationViewModel; "the screen is still shown" is "this is alive".
class ChatDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(ConversationViewModel *conversation READ conversation WRITE setConversation NOTIFY providerChanged)
    // While the peer types, the title is the grey typing label.
    Q_PROPERTY(bool titleTyping READ titleTyping NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The trimmed group notice; empty for a private conversation or a group without one.
    Q_PROPERTY(QString groupNotice READ groupNotice NOTIFY changed)
    // The message whose row is tinted after a reveal; empty for none.
    Q_PROPERTY(QString highlightedId READ highlightedId NOTIFY highlightChanged)
    // The composer's hint while sending is not allowed; empty while it is.
    Q_PROPERTY(QString composerHint READ composerHint NOTIFY changed)
    // The panel open under the composer.
    Q_PROPERTY(Panel panel READ panel WRITE setPanel NOTIFY panelChanged)
    // The attachment panel's cells, in order: {type, label, icon, color}.
    Q_PROPERTY(QVariantList attachmentCells READ attachmentCells NOTIFY changed)
    // This is the topmost open conversation screen (it answers the file dialog).
    Q_PROPERTY(bool onTop READ onTop NOTIFY onTopChanged)

public:
    enum Panel { None, Emoji, Attachment };
    Q_ENUM(Panel)

    static inline std::chrono::milliseconds highlightDuration{1600};

    explicit ChatDetailModel(QObject *parent = nullptr);
    ~ChatDetailModel() override;

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    ConversationViewModel *conversation() const { return _conversation; }
    void setConversation(ConversationViewModel *conversation);
    QString chatId() const;

    bool titleTyping() const;
    QString title() const;
    QString groupNotice() const;
    QString highlightedId() const { return _highlightedId; }
    QString composerHint() const;
    Panel panel() const { return _panel; }
    void setPanel(Panel panel);
    QVariantList attachmentCells() const;
    bool onTop() const;

    // The emoji and plus buttons: their panel, or none when it is already open.
    Q_INVOKABLE void togglePanel(Panel panel);
    // An emoji from the panel goes at once as a sticker message; on success the panel closes.
    Q_INVOKABLE void sendEmoji(const QString &emoji);
    QCoro::Task<void> sendEmojiNow(QString emoji);
    // A cell of the attachment panel: the panel closes first, then the cell's action runs.
    Q_INVOKABLE void handleAttachment(const QString &type);

    // After the first frame: the conversation view opens, and this screen holds the open conversation
    // until it closes (see ConversationHandoff).
    Q_INVOKABLE void start();

    // The bubble's quote strip was tapped: reveals the quoted message when it is loaded (its row is
    // brought into view even when the lazy list has not built it yet), else says "找不到原消息".
    Q_INVOKABLE void jumpToReply(const QString &messageId);
    // Tints the row of `messageId` for highlightDuration; a later call moves the tint at once.
    Q_INVOKABLE void highlight(const QString &messageId);

    // The shared menu with this screen's "多选" after the forwarding entry.
    Q_INVOKABLE QVariantList menuEntries(const QString &messageId) const;
    // The conversations a message can go to, as the conversation list shows them (its search text,
    // archived ones too), without this one: {chatId, title}.
    Q_INVOKABLE QVariantList forwardTargets() const;

signals:
    void providerChanged();
    void changed();
    void highlightChanged();
    void notice(const QString &text);
    // The screen brings the row at `row` of the conversation's rows into view and then tints it.
    void revealRowRequested(int row, const QString &messageId);
    void panelChanged();
    void onTopChanged();
    // Something was sent from the composer's panels: the screen goes to the end of the list.
    void sentFromPanel();

private:
    void _onChanged(const ChangeSet &what);

    QPointer<ImProvider> _provider;
    QPointer<ConversationViewModel> _conversation;
    QString _highlightedId;
    QTimer *_highlightTimer = nullptr;
    bool _started = false;
    Panel _panel = None;
};
