#pragma once

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QString>

// Counts every kind of signal a list model sends from now on, and says them in one line.
struct ModelSignals {
    QSignalSpy changed;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy moved;
    QSignalSpy reset;
    explicit ModelSignals(QAbstractItemModel *m)
        : changed(m, &QAbstractItemModel::dataChanged)
        , inserted(m, &QAbstractItemModel::rowsInserted)
        , removed(m, &QAbstractItemModel::rowsRemoved)
        , moved(m, &QAbstractItemModel::rowsMoved)
        , reset(m, &QAbstractItemModel::modelReset)
    {
    }
    QString text() const
    {
        return QStringLiteral("dataChanged %1, inserted %2, removed %3, moved %4, reset %5")
            .arg(changed.count())
            .arg(inserted.count())
            .arg(removed.count())
            .arg(moved.count())
            .arg(reset.count());
    }
};
