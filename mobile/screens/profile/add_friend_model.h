#pragma once

#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

// The state of the page that looks a person up by IM number and adds them. The add goes to the
// person the page shows, whatever the field holds by the time of the tap: a number typed after the
// search would otherwise add someone the user never saw.
class AddFriendModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY stateChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY stateChanged)
    // "" for none.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool isSelf READ isSelf NOTIFY stateChanged)
    // The person found: {userId, nickname, username, imNumber, initials, avatarColor}; empty for none.
    Q_PROPERTY(QVariantMap found READ found NOTIFY stateChanged)
    // "self" | "chat" | "add" | "" (nobody found).
    Q_PROPERTY(QString action READ action NOTIFY stateChanged)

public:
    inline static const QString kAdded = QStringLiteral("已添加好友");

    explicit AddFriendModel(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    bool searching() const { return _searching; }
    bool adding() const { return _adding; }
    QString error() const { return _error; }
    bool isSelf() const { return _isSelf; }
    QVariantMap found() const;
    QString action() const;

    Q_INVOKABLE void search(const QString &imNumber);
    Q_INVOKABLE void add();
    Q_INVOKABLE void openChat();

signals:
    void providerChanged();
    void stateChanged();
    void notice(const QString &text);
    void chatOpened(const QString &chatId);

private:
    QCoro::Task<void> _search(QString imNumber);
    QCoro::Task<void> _add(QString imNumber);
    QCoro::Task<void> _openChat(QString userId);

    QPointer<ImProvider> _provider;
    bool _searching = false;
    bool _adding = false;
    QString _error;
    bool _isSelf = false;
    std::optional<User> _found;
    // Counts searches, so only the answer to the latest one is taken.
    int _searchSeq = 0;
};
