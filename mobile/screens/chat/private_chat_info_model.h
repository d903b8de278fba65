#pragma once

#include "mobile/providers/im_provider.h"
#include "mobile/screens/provider_bound_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

// The details page of a private conversation: who the peer is, the remark, the pin and mute switches
// and the actions that wait. It reads the provider again on each change, so the switches and the
// presence line always show the current values; answers come back only while the page is shown.
class PrivateChatInfoModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // "ok", "noChat" (no such private conversation, or one without members) or "noUser".
    Q_PROPERTY(QString state READ state NOTIFY infoChanged)
    // {peerId, name, remark, nickname, imNumber, online, presence, initials, avatarColor, avatar,
    //  friend, pinned, muted}
    Q_PROPERTY(QVariantMap info READ info NOTIFY infoChanged)

public:
    explicit PrivateChatInfoModel(QObject *parent = nullptr);

    QString chatId() const { return _chatId; }
    void setChatId(const QString &id);
    QString state() const { return _state; }
    QVariantMap info() const { return _info; }

    Q_INVOKABLE void togglePin();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void startCall(bool video);
    // Run after the user confirmed; neither is waited for.
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void deleteChat();

signals:
    void chatIdChanged();
    void infoChanged();
    void notice(const QString &text);
    // A call was placed: the call screen of this session opens above everything.
    void callScreenRequested(const QString &sessionId);

private:
    void _reread() override;
    QCoro::Task<void> _toggleMute(QString chatId);
    static QCoro::Task<void> _startCall(QPointer<PrivateChatInfoModel> self, QPointer<ImProvider> provider,
        QString peerId, QString chatId, bool video);

    QString _chatId;
    QString _state = QStringLiteral("noChat");
    QVariantMap _info;
};
