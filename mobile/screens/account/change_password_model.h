#pragma once

#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>
#include <optional>
#include <qcoro/qcorotask.h>

// The password form. The checks run on the text as typed (blanks count) and only on submitting; after
// a successful change the three texts are dropped at once rather than kept until the page goes.
class ChangePasswordModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider MEMBER _provider NOTIFY changed)
    Q_PROPERTY(QString oldPassword MEMBER _old NOTIFY changed)
    Q_PROPERTY(QString newPassword MEMBER _new NOTIFY changed)
    Q_PROPERTY(QString confirmPassword MEMBER _confirm NOTIFY changed)
    Q_PROPERTY(bool hideOld MEMBER _hideOld NOTIFY changed)
    Q_PROPERTY(bool hideNew MEMBER _hideNew NOTIFY changed)
    Q_PROPERTY(bool hideConfirm MEMBER _hideConfirm NOTIFY changed)
    Q_PROPERTY(QString oldError READ oldError NOTIFY changed)
    Q_PROPERTY(QString newError READ newError NOTIFY changed)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit ChangePasswordModel(QObject *parent = nullptr);

    static std::optional<QString> oldRule(const QString &value);
    static std::optional<QString> newRule(const QString &value);
    static std::optional<QString> confirmRule(const QString &confirmation, const QString &password);

    QString oldError() const { return _oldError; }
    QString newError() const { return _newError; }
    QString confirmError() const { return _confirmError; }
    bool busy() const { return _busy; }

    // Ends in `succeeded()` or `failed(text)`; nothing while a change is running.
    Q_INVOKABLE void submit();

signals:
    void changed();
    void succeeded();
    void failed(const QString &text);

private:
    QCoro::Task<> _change();

    QPointer<ImProvider> _provider;
    QString _old;
    QString _new;
    QString _confirm;
    bool _hideOld = true;
    bool _hideNew = true;
    bool _hideConfirm = true;
    QString _oldError;
    QString _newError;
    QString _confirmError;
    bool _busy = false;
};
