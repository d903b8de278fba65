#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/models/payout_account.h"

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <optional>

struct PayoutAccountRow {
    PayoutAccount account;
    bool selected = false;
    bool operator==(const PayoutAccountRow &) const = default;
};

// The payout accounts in the provider's order, for the accounts page and the withdrawal page's
// choice (which marks the selected one).
class PayoutAccountListModel : public KeyedRowModel<PayoutAccountRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the wallet page models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        MethodLabelRole,
        SubtitleRole,
        IsDefaultRole,
        SelectedRole,
        MethodColorRole,
        MethodIconRole,
        // The local path of the WeChat payee picture when it is a file the user picked; empty
        // otherwise (a picture on the server shows the method badge).
        PictureRole,
    };

    using KeyedRowModel::KeyedRowModel;
    int count() const { return keyedRowCount(); }
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<PayoutAccount> &accounts, const std::optional<QString> &selected = std::nullopt);

    // The method icon's AppIcon name.
    static QString methodIcon(PayoutMethodType type);
    // The local path the page may draw for a payee picture; empty for a server address, a network
    // path, a file the user did not pick, or one that is gone.
    static QString localPicture(const std::optional<QString> &picture);

signals:
    void countChanged();

protected:
    const QString &keyOf(const PayoutAccountRow &row) const override { return row.account.id; }
    QVariant roleData(const PayoutAccountRow &row, int role) const override;
};
