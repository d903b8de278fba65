#pragma once

#include "mobile/screens/provider_bound_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <qcoro/qcorotask.h>

// The recharge page: the amount typed or picked from the presets, the balance line, the page's own
// check and the top-up. A second "确认充值" while one runs is ignored: each tap would otherwise credit
// the wallet once more.
class RechargeScreenModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString balanceLine READ balanceLine NOTIFY balanceChanged)
    // The field's text; the page writes it after filtering every edit.
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY amountTextChanged)
    // "¥50" … "¥2000", in their order.
    Q_PROPERTY(QStringList presetLabels READ presetLabels CONSTANT)
    // The preset the text names exactly, -1 for none.
    Q_PROPERTY(int selectedPreset READ selectedPreset NOTIFY amountTextChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit RechargeScreenModel(QObject *parent = nullptr);
    explicit RechargeScreenModel(ImProvider *provider, QObject *parent = nullptr);

    QString balanceLine() const;
    QString amountText() const { return _amount; }
    void setAmountText(const QString &text);
    static QStringList presetLabels();
    int selectedPreset() const;
    bool busy() const { return _busy; }

    // {text, caret}: the field after an edit, keeping 0 to 9 and "." and the caret where it was typed.
    Q_INVOKABLE static QVariantMap filterAmount(const QString &text, int caret);
    // Puts the preset's amount into the field, whether or not it was chosen already.
    Q_INVOKABLE void choosePreset(int index);
    // "确认充值": ends in `succeeded(snack)` or `notice(text)`; nothing while a top-up runs.
    Q_INVOKABLE void submit();
    QCoro::Task<void> submitNow();

signals:
    void balanceChanged();
    void amountTextChanged();
    void busyChanged();
    void notice(const QString &text);
    // The wallet is credited: the page closes and its opener shows `snack`.
    void succeeded(const QString &snack);

private:
    void _reread() override { emit balanceChanged(); }

    QString _amount;
    bool _busy = false;
};
