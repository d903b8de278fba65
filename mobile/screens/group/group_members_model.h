#pragma once

#include "mobile/models/group_profile.h"
#include "mobile/models/keyed_row_model.h"
#include "mobile/providers/change_set.h"
#include "mobile/providers/im_provider.h"
#include "mobile/screens/provider_bound_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace groupmembers {

QString roleLabel(GroupMemberRole role);

// The members a query shows, in role order (owner, admins, members), each role keeping the profile's
// order. A non-empty query, lower-cased but not trimmed, keeps only members the directory knows whose
// own nickname, display name or user name contains it; the group nickname is not searched.
QList<GroupMember> visible(const QList<GroupMember> &members, const QString &query,
    const std::function<std::optional<User>(const QString &)> &userOf,
    const std::function<QString(const QString &)> &displayNameOf);

// Whether a member's row offers the action sheet to the signed-in user: only to an owner or admin, and
// never on oneself or on the owner.
bool managed(bool meManages, bool isMe, bool isOwner);

// The sheet's action values for a member, in the order they are listed. Promotion, demotion and the
// transfer are the owner's; ownership goes only to an admin.
QStringList sheetActions(bool meIsOwner, GroupMemberRole role);
QString actionLabel(const QString &value, bool muted);

QString transferQuestion(const QString &name);

} // namespace groupmembers

struct GroupMemberRow {
    // A member listed twice, or without an id, still gets a row: the id and its occurrence.
    QString key;
    QString userId;
    // The directory knows the user; an unknown one is an empty row.
    bool known = false;
    QString title;
    QString subtitle;
    QString initials;
    quint32 avatarColor = 0;
    QString avatar;
    bool online = false;
    bool managed = false;
    bool operator==(const GroupMemberRow &) const = default;
};

class GroupMemberListModel : public KeyedRowModel<GroupMemberRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by GroupMembersModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        KnownRole,
        TitleRole,
        SubtitleRole,
        InitialsRole,
        AvatarColorRole,
        AvatarRole,
        OnlineRole,
        ManagedRole,
    };

    using KeyedRowModel::KeyedRowModel;
    int count() const { return keyedRowCount(); }
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<GroupMemberRow> &rows);

signals:
    void countChanged();

protected:
    const QString &keyOf(const GroupMemberRow &row) const override { return row.key; }
    QVariant roleData(const GroupMemberRow &row, int role) const override;
};

// The members page of one group: the search, the rows in role order, and the owner's and admins'
// actions on a member. It follows the profile ImProvider applies from each answer, so after a
// transfer the rows and sheets offered change with the new owner.
class GroupMembersModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(GroupMemberListModel *rows READ rows CONSTANT)

public:
    inline static const QString kSomeone = QStringLiteral("该成员");

    explicit GroupMembersModel(QObject *parent = nullptr);

    QString chatId() const { return _chatId; }
    void setChatId(const QString &chatId);
    QString query() const { return _query; }
    void setQuery(const QString &query);
    bool exists() const { return _exists; }
    QString title() const { return _title; }
    GroupMemberListModel *rows() { return &_rows; }

    // The sheet of a member as it opens: { name, roleLabel, muted, entries: [{ value, label, danger }] };
    // empty when the member is gone.
    Q_INVOKABLE QVariantMap sheet(const QString &userId) const;
    // The name the sheet and the transfer question use.
    Q_INVOKABLE QString nameOf(const QString &userId) const;
    Q_INVOKABLE QString transferQuestion(const QString &userId) const;
    Q_INVOKABLE QString groupNicknameOf(const QString &userId) const;
    // "promote", "demote", "transfer" (after the page's question), "mute" or "remove". `wasMuted` is the
    // member's flag as the sheet opened, which names the success.
    Q_INVOKABLE void run(const QString &userId, const QString &value, bool wasMuted);
    Q_INVOKABLE void setNickname(const QString &userId, const QString &text);

signals:
    void chatIdChanged();
    void queryChanged();
    void stateChanged();
    // A one-second message of the page.
    void toast(const QString &text);

private:
    QCoro::Task<> _run(QString chatId, QString userId, QString value, QString success, QString nickname);
    void _reread() override;

    QString _chatId;
    QString _query;
    bool _exists = false;
    QString _title;
    GroupMemberListModel _rows;
};
