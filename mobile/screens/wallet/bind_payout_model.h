#pragma once

#include "mobile/models/payout_account.h"
#include "mobile/screens/provider_bound_model.h"
#include "payout_account_list_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <optional>
#include <qcoro/qcorotask.h>

class ImProvider;

// The binding page of one payout method: a new account of `type`, or the account `accountId` being
// edited or unbound. The form checks run only when saving, each text under its field; the state
// object repeats them with its own texts. A second "保存" or "解除" while one runs sends nothing:
// each would otherwise bind another account or ask again for one that is gone.
class BindPayoutModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY stateChanged)
    // Set once by the page: the method of a new account (its position, 0 to 3), or the edited id.
    Q_PROPERTY(int type READ type WRITE setType NOTIFY stateChanged)
    Q_PROPERTY(QString accountId READ accountId WRITE setAccountId NOTIFY stateChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString methodLabel READ methodLabel NOTIFY stateChanged)
    Q_PROPERTY(QString unbindQuestion READ unbindQuestion NOTIFY stateChanged)

    Q_PROPERTY(QString holderName READ holderName WRITE setHolderName NOTIFY formChanged)
    Q_PROPERTY(QString accountText READ accountText WRITE setAccountText NOTIFY formChanged)
    Q_PROPERTY(QString bankName READ bankName WRITE setBankName NOTIFY formChanged)
    Q_PROPERTY(QString network READ network WRITE setNetwork NOTIFY formChanged)
    Q_PROPERTY(QString addressHint READ addressHint NOTIFY formChanged)
    Q_PROPERTY(bool hasQr READ hasQr NOTIFY formChanged)
    // The picture to draw in the picker: a local file the user picked; empty shows the placeholder.
    Q_PROPERTY(QString qrPreview READ qrPreview NOTIFY formChanged)

    Q_PROPERTY(bool defaultOn READ defaultOn NOTIFY formChanged)
    Q_PROPERTY(bool defaultEnabled READ defaultEnabled NOTIFY formChanged)
    Q_PROPERTY(QString defaultNote READ defaultNote NOTIFY formChanged)

    Q_PROPERTY(QString nameError READ nameError NOTIFY formChanged)
    Q_PROPERTY(QString bankError READ bankError NOTIFY formChanged)
    Q_PROPERTY(QString accountError READ accountError NOTIFY formChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    enum PickSource { Album, Camera };
    Q_ENUM(PickSource)

    explicit BindPayoutModel(QObject *parent = nullptr);
    // For tests: complete at once, for a new account of `type` or for `edited`.
    BindPayoutModel(ImProvider *provider, PayoutMethodType type, std::optional<PayoutAccount> edited,
        QObject *parent = nullptr);

    void classBegin() override { }
    void componentComplete() override;

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    int type() const { return int(_type); }
    void setType(int type);
    QString accountId() const { return _edited ? _edited->id : _pendingId; }
    void setAccountId(const QString &id);
    bool editing() const { return _edited.has_value(); }
    QString title() const;
    QString methodLabel() const;
    QString unbindQuestion() const;

    QString holderName() const { return _name; }
    void setHolderName(const QString &text);
    QString accountText() const { return _account; }
    void setAccountText(const QString &text);
    QString bankName() const { return _bank; }
    void setBankName(const QString &text);
    QString network() const { return _network; }
    void setNetwork(const QString &network);
    QString addressHint() const;
    bool hasQr() const { return _qrPath.has_value(); }
    QString qrPreview() const;
    std::optional<QString> qrPath() const { return _qrPath; }

    // The user's only account (or the only one left) is always the default.
    bool onlyAccount() const;
    bool defaultOn() const;
    bool defaultEnabled() const;
    QString defaultNote() const;
    Q_INVOKABLE void setDefault(bool on);

    QString nameError() const { return _errors.name.value_or(QString()); }
    QString bankError() const { return _errors.bank.value_or(QString()); }
    QString accountError() const { return _errors.account.value_or(QString()); }
    bool busy() const { return _busy; }

    // {text, caret} after an edit of the card number: digits only, the caret where it was typed.
    Q_INVOKABLE static QVariantMap filterCardNumber(const QString &text, int caret);
    Q_INVOKABLE void pickQr(PickSource source);
    Q_INVOKABLE void removeQr();
    // "保存": ends in `saved(snack)`, in field errors, or in `notice(text)`.
    Q_INVOKABLE void save();
    // "解除" once the user confirmed: ends in `removed()` or `notice(text)`.
    Q_INVOKABLE void remove();

    QCoro::Task<void> pickQrNow(PickSource source);
    QCoro::Task<void> saveNow();
    QCoro::Task<void> removeNow();

signals:
    void stateChanged();
    void formChanged();
    void busyChanged();
    void notice(const QString &text);
    void saved(const QString &snack);
    void removed();

private:
    void _start();
    void _setBusy(bool busy);

    QPointer<ImProvider> _provider;
    QMetaObject::Connection _connection;
    bool _completed = false;
    PayoutMethodType _type = PayoutMethodType::alipay;
    QString _pendingId;
    std::optional<PayoutAccount> _edited;
    QString _name;
    QString _account;
    QString _bank;
    QString _network = QStringLiteral("TRC20");
    std::optional<QString> _qrPath;
    bool _isDefault = false;
    struct Errors {
        std::optional<QString> name;
        std::optional<QString> bank;
        std::optional<QString> account;
    } _errors;
    bool _busy = false;
};

// The payout accounts page: the accounts and the methods its picker offers.
class PayoutAccountsModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PayoutAccountListModel *accounts READ accounts CONSTANT)
    // [{ type, label, color, icon }] in the picker's order.
    Q_PROPERTY(QVariantList methods READ methods CONSTANT)

public:
    explicit PayoutAccountsModel(QObject *parent = nullptr);
    explicit PayoutAccountsModel(ImProvider *provider, QObject *parent = nullptr);

    PayoutAccountListModel *accounts() { return &_accounts; }
    static QVariantList methods();

private:
    void _reread() override;

    PayoutAccountListModel _accounts;
};
