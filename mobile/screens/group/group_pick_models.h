#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/providers/change_set.h"
#include "mobile/providers/im_provider.h"
#include "mobile/screens/provider_bound_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>
#include <optional>
#include <qcoro/qcorotask.h>

// One friend with a tick, on the pages that choose people for a group.
struct FriendPickRow {
    QString userId;
    QString title;
    QString userName; // "@" and the user name; empty where the page shows none
    QString initials;
    quint32 avatarColor = 0;
    QString avatar;
    bool selected = false;
    bool operator==(const FriendPickRow &) const = default;
};

class FriendPickListModel : public KeyedRowModel<FriendPickRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the group pages' models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { UserIdRole = Qt::UserRole + 1, TitleRole, UserNameRole, InitialsRole, AvatarColorRole, AvatarRole, SelectedRole };

    using KeyedRowModel::KeyedRowModel;
    int count() const { return keyedRowCount(); }
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<FriendPickRow> &rows);

signals:
    void countChanged();

protected:
    const QString &keyOf(const FriendPickRow &row) const override { return row.userId; }
    QVariant roleData(const FriendPickRow &row, int role) const override;
};

// The ticked ids in the order they were ticked; a second tick takes an id out.
class OrderedSelection {
public:
    void toggle(const QString &id);
    bool contains(const QString &id) const { return _ids.contains(id); }
    const QStringList &ids() const { return _ids; }
    int count() const { return int(_ids.size()); }

private:
    QStringList _ids;
};

namespace groupcreate {
inline const QString kNameMissing = QStringLiteral("请输入群名称");
inline const QString kNoMember = QStringLiteral("请至少选择一位成员");

// What stops a creation, in the order the page checks: the trimmed name first, then the members.
std::optional<QString> problem(const QString &name, int selectedCount);
} // namespace groupcreate

// "新建群组": the friends filtered by the shared contact query, ticked in order. Friends hidden by the
// query keep their tick and are still counted and sent. Every tap on "创建" sends a request of its own.
class CreateGroupModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FriendPickListModel *rows READ rows CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)

public:
    explicit CreateGroupModel(QObject *parent = nullptr);

    FriendPickListModel *rows() { return &_rows; }
    int selectedCount() const { return _selection.count(); }
    QStringList selectedIds() const { return _selection.ids(); }

    Q_INVOKABLE void setQuery(const QString &text);
    Q_INVOKABLE void toggle(const QString &userId);
    Q_INVOKABLE void create(const QString &name, const QString &introduction);

signals:
    void selectionChanged();
    void snack(const QString &text);
    // The new group's conversation id.
    void created(const QString &chatId);

private:
    QCoro::Task<> _create(QString title, QStringList memberIds, QString description);
    void _reread() override;

    OrderedSelection _selection;
    FriendPickListModel _rows;
};

// "添加成员": the friends who are not yet members of the group (the contact query does not apply).
class AddGroupMembersModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY stateChanged)
    Q_PROPERTY(FriendPickListModel *rows READ rows CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(QString actionText READ actionText NOTIFY selectionChanged)

public:
    inline static const QString kFailed = QStringLiteral("操作失败");

    explicit AddGroupMembersModel(QObject *parent = nullptr);

    QString chatId() const { return _chatId; }
    void setChatId(const QString &chatId);
    bool exists() const { return _exists; }
    FriendPickListModel *rows() { return &_rows; }
    int selectedCount() const { return _selection.count(); }
    QStringList selectedIds() const { return _selection.ids(); }
    QString actionText() const;

    Q_INVOKABLE void toggle(const QString &userId);
    Q_INVOKABLE void add();

signals:
    void chatIdChanged();
    void stateChanged();
    void selectionChanged();
    void snack(const QString &text);
    void added();

private:
    QCoro::Task<> _add(QString chatId, QStringList userIds);
    void _reread() override;

    QString _chatId;
    bool _exists = false;
    OrderedSelection _selection;
    FriendPickListModel _rows;
};
