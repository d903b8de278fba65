#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/providers/im_provider.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

// What one row of the contact list shows.
struct ContactRow {
    QString userId;
    QString name;
    QString initials;
    quint32 avatarColor = 0;
    QString avatar;
    bool online = false;
    // "在线", or "IM " and the IM number.
    QString subtitle;
    bool operator==(const ContactRow &) const = default;
};

// The friends of the contacts section: `ImProvider.filteredContacts` (the provider owns the query and
// the order). A keystroke of search narrows or widens the list with removes and inserts only, so the
// delegates of rows that stay are kept and a selected row keeps its place in the view.
class ContactListModel : public KeyedRowModel<ContactRow> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        NameRole,
        InitialsRole,
        AvatarColorRole,
        AvatarRole,
        OnlineRole,
        SubtitleRole,
    };
    Q_ENUM(Role)

    using Row = ContactRow;

    explicit ContactListModel(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    int count() const { return keyedRowCount(); }

    QHash<int, QByteArray> roleNames() const override;

    // The row showing that user; -1 when the list does not hold them.
    Q_INVOKABLE int indexOf(const QString &userId) const;

    // Brings the rows in line with the provider now (it also runs when users or presence change).
    Q_INVOKABLE void sync();

signals:
    void providerChanged();
    void countChanged();

protected:
    const QString &keyOf(const Row &row) const override { return row.userId; }
    QVariant roleData(const Row &row, int role) const override;
    QList<int> changedRoles(const Row &shown, const Row &next) const override;

private:
    Row _rowFor(const User &user) const;

    QPointer<ImProvider> _provider;
};
