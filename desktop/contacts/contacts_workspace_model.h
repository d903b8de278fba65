#pragma once

#include "mobile/providers/im_provider.h"
#include "mobile/screens/provider_bound_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

// The contacts section's page state and flows: the selected person, what the detail pane shows of
// them, and the actions that wait for the server. The selection is kept when the person leaves the
// list (blocked, deleted or filtered out): the pane goes on showing whoever `userById` still knows.
// The workspace makes one; answers come back as signals only while it is still shown.
class ContactsWorkspaceModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    // The selected person for the pane: {userId, name, username, imNumber, online, remark, bio,
    // initials, avatarColor, avatar}; empty when nobody known is selected.
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)

public:
    inline static const QString kBlocked = QStringLiteral("已拉黑");
    inline static const QString kDeleted = QStringLiteral("已删除");

    explicit ContactsWorkspaceModel(QObject *parent = nullptr);

    QString selectedId() const { return _selectedId; }
    void setSelectedId(const QString &id);
    QVariantMap detail() const { return _detail; }

    // The search field's every change: the query lives in the provider, shared with other lists.
    Q_INVOKABLE void setQuery(const QString &text);
    // Finds or creates the private conversation: `showChat` with its id, or `toast`.
    Q_INVOKABLE void openChat(const QString &userId);
    // Run after the user confirmed; each ends in `toast`.
    Q_INVOKABLE void block(const QString &userId);
    Q_INVOKABLE void remove(const QString &userId);

signals:
    void selectedIdChanged();
    void detailChanged();
    void toast(const QString &text);
    void showChat(const QString &chatId);

private:
    void _reread() override;
    QCoro::Task<void> _openChat(QString userId);
    QCoro::Task<void> _block(QString userId);
    QCoro::Task<void> _remove(QString userId);

    QString _selectedId;
    QVariantMap _detail;
};
