#pragma once

#include "mobile/providers/im_provider.h"
#include "mobile/screens/provider_bound_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

// The rules of the card that shows one person: who they are to the signed-in user (self, friend,
// blocked, stranger), which actions fit, the status line, and the actions that wait for the server.
// Everything shown is read again from the provider on each change; the page holds no state but the
// one look-up it makes per opening. Answers come back as signals only while the card is shown.
class ProfileCardModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
    // What the card shows: {exists, self, friend, blocked, name, remark, nickname, imNumber, username,
    // phone, bio, status, online, initials, avatarColor, avatar, voiceAllowed, videoAllowed}.
    Q_PROPERTY(QVariantMap card READ card NOTIFY cardChanged)
    // The action rows in order: "unblock" | "chat", "call" | "add"; none for oneself.
    Q_PROPERTY(QStringList actions READ actions NOTIFY cardChanged)
    // The entries of the more sheet: "remark", "unblock" | "block", "delete".
    Q_PROPERTY(QStringList moreEntries READ moreEntries NOTIFY cardChanged)
    // How many look-ups this opening made (at most one).
    Q_PROPERTY(int probes READ probes NOTIFY cardChanged)

public:
    inline static const QString kCannotAdd = QStringLiteral("无法添加好友");

    explicit ProfileCardModel(QObject *parent = nullptr);

    QString userId() const { return _userId; }
    void setUserId(const QString &id);
    QVariantMap card() const { return _card; }
    QStringList actions() const;
    QStringList moreEntries() const;
    int probes() const { return _probes; }

    // The page is on screen: looks a stranger, friend or blocked user up once by an IM number of
    // exactly 8 characters, so the card follows the server's marks. Later calls do nothing.
    Q_INVOKABLE void start();
    // "voice" or "video" when only that kind is allowed (start it at once), "sheet" when both are,
    // "" when neither.
    Q_INVOKABLE QString callChoice() const;
    Q_INVOKABLE void startCall(bool video);
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void addFriend();
    Q_INVOKABLE void unblock();
    // Run after the user confirmed.
    Q_INVOKABLE void block();
    Q_INVOKABLE void deleteFriend();
    Q_INVOKABLE void copyImNumber();

signals:
    void userIdChanged();
    void cardChanged();
    void notice(const QString &text);
    // The private conversation to push.
    void chatOpened(const QString &chatId);
    // The friend was deleted: the card's navigator goes back to its first page.
    void friendDeleted();
    // A call was placed: the call screen of this session opens above everything.
    void callScreenRequested(const QString &sessionId);

private:
    void _reread() override;
    QCoro::Task<void> _probe(QString imNumber);
    QCoro::Task<void> _openChat(QString userId);
    QCoro::Task<void> _addFriend(QString imNumber);
    QCoro::Task<void> _unblock(QString userId);
    QCoro::Task<void> _block(QString userId);
    QCoro::Task<void> _deleteFriend(QString userId);
    static QCoro::Task<void> _startCall(QPointer<ProfileCardModel> self, QPointer<ImProvider> provider,
        QString userId, bool video);

    QString _userId;
    QVariantMap _card;
    bool _started = false;
    int _probes = 0;
};
