#pragma once

#include "chat_list_model.h"
#include "mobile/providers/im_provider.h"
#include "mobile/screens/provider_bound_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <qcoro/qcorotask.h>

// The flows of the desktop conversation list that wait for the server: muting from the row menu and
// starting a private conversation from the contact picker. The workspace makes one; its answers come
// back as signals only while it (and, for a row, that row) is still shown.
class ChatWorkspaceModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    // The list whose rows decide whether a row is still shown.
    Q_PROPERTY(ChatListModel *rows READ rows WRITE setRows NOTIFY rowsChanged)

public:
    explicit ChatWorkspaceModel(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    ChatListModel *rows() const { return _rows; }
    void setRows(ChatListModel *rows);

    // Waits for the provider's mute switch; a failure comes back as `toast` while the row is shown.
    Q_INVOKABLE void toggleMute(const QString &chatId);
    // Finds or creates the private conversation with the user: `showChat` with its id, or `toast`.
    Q_INVOKABLE void startPrivateChat(const QString &userId);
    // The friends, sorted by display name: {userId, name, imNumber, initials, avatarColor, avatar,
    // online}.
    Q_INVOKABLE QVariantList contacts() const;

signals:
    void providerChanged();
    void rowsChanged();
    void toast(const QString &text);
    void showChat(const QString &chatId);

private:
    QCoro::Task<void> _toggleMute(QString chatId);
    QCoro::Task<void> _startPrivateChat(QString userId);

    QPointer<ImProvider> _provider;
    QPointer<ChatListModel> _rows;
};

// The state of one opening of the message search dialog: its text, the busy flag, the error text and
// whether a message search was run for the current text. Made with the dialog and gone with it, so an
// answer that arrives after the dialog closed changes nothing.
class MessageSearchModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // "" for none.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY stateChanged)
    // The conversations the dialog lists: {chatId, title, initials, avatarColor, isGroup}.
    Q_PROPERTY(QVariantList conversations READ conversations NOTIFY conversationsChanged)

public:
    explicit MessageSearchModel(QObject *parent = nullptr);

    QString text() const { return _text; }
    // Every change of the text clears the message-search flag.
    void setText(const QString &text);
    bool busy() const { return _busy; }
    QString error() const { return _error; }
    bool searched() const { return _searched; }
    QVariantList conversations() const;

    // Searches the messages for the trimmed text; a blank text only shows the conversations again.
    // Success comes back as `found`.
    Q_INVOKABLE void run();

signals:
    void stateChanged();
    void conversationsChanged();
    // The hits in server order: {conversationId, conversationTitle, snippet}.
    void found(const QString &query, const QVariantList &hits);

private:
    void _reread() override { emit conversationsChanged(); }
    QCoro::Task<void> _run(QString query);

    QString _text;
    bool _busy = false;
    QString _error;
    bool _searched = false;
};
