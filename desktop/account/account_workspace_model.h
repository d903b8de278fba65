#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/providers/im_provider.h"
#include "mobile/screens/provider_bound_model.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

struct AccountTransactionRow {
    // The server's ids may be absent or repeat: the id and its occurrence.
    QString key;
    QString id;
    QString title;
    QString subtitle;
    QString amount;
    bool credit = false;
    bool operator==(const AccountTransactionRow &) const = default;
};

// The latest entries of the wallet history shown in the account section, newest first.
class AccountTransactionModel : public KeyedRowModel<AccountTransactionRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by AccountWorkspaceModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, AmountRole, CreditRole };

    using KeyedRowModel::KeyedRowModel;
    int count() const { return keyedRowCount(); }
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<AccountTransactionRow> &rows);

signals:
    void countChanged();

protected:
    const QString &keyOf(const AccountTransactionRow &row) const override { return row.key; }
    QVariant roleData(const AccountTransactionRow &row, int role) const override;
};

// The account section's texts, read from the provider on every change of the parts it shows, and its
// three settings actions. It keeps nothing of its own: the provider applies a setting at once and puts
// it back when the server refuses, and the section simply follows.
class AccountWorkspaceModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    Q_PROPERTY(QString frozenText READ frozenText NOTIFY changed)
    Q_PROPERTY(bool frozenShown READ frozenShown NOTIFY changed)
    Q_PROPERTY(QString themeName READ themeName NOTIFY changed)
    Q_PROPERTY(AccountTransactionModel *transactions READ transactions CONSTANT)

public:
    static constexpr int kRecentTransactions = 8;

    explicit AccountWorkspaceModel(QObject *parent = nullptr);

    QString balanceText() const;
    QString frozenText() const;
    bool frozenShown() const;
    QString themeName() const;
    AccountTransactionModel *transactions() { return &_transactions; }

    // The theme chosen in the dialog (0 follows the system, 1 light, 2 dark); saved also when it is
    // the current one.
    Q_INVOKABLE void pickTheme(int code);
    Q_INVOKABLE void setNotifications(bool on);
    Q_INVOKABLE void setReadReceipts(bool on);
    // The sign-out the user confirmed while the section was shown.
    Q_INVOKABLE void signOut();
    // The names of the theme choices in the dialog's order.
    Q_INVOKABLE QStringList themeChoices() const;

signals:
    void changed();

private:
    void _reread() override;

    AccountTransactionModel _transactions;
};
