#pragma once

#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>
#include <qcoro/qcorotask.h>

// The storage page: the number of conversations cached on this computer and their removal.
class StorageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider MEMBER _provider NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool clearing READ clearing NOTIFY changed)
    Q_PROPERTY(int cachedCount READ cachedCount NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(bool canClear READ canClear NOTIFY changed)

public:
    explicit StorageModel(QObject *parent = nullptr);

    bool loading() const { return _loading; }
    bool clearing() const { return _clearing; }
    int cachedCount() const { return _count; }
    QString headline() const;
    bool canClear() const { return _count > 0 && !_clearing; }

    Q_INVOKABLE void load();
    // After the user confirmed: removes the cache and shows none, without counting again.
    Q_INVOKABLE void clear();

signals:
    void changed();

private:
    QCoro::Task<> _load();
    QCoro::Task<> _clear();

    QPointer<ImProvider> _provider;
    bool _loading = true;
    bool _clearing = false;
    int _count = 0;
};
