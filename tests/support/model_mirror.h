#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

// A view that knows a list model only through its signals: it reads a row whole when it is inserted,
// re-reads only the named roles on dataChanged, and follows moves and removals. If the model changes
// a value without saying so, the mirror no longer matches the model read afresh; `problems` records
// what a careful view would object to (resets, dataChanged naming no roles, or naming a role whose
// value did not change in any of its rows). Roles listed as `lazy` are worked out on reading, so the
// model may announce them when their inputs change without knowing the outcome. Header-only.
class ModelMirror {
public:
    using Row = QMap<int, QVariant>;

    ModelMirror(QAbstractItemModel *model, QList<int> roles, QSet<int> lazy = {})
        : _model(model)
        , _roles(std::move(roles))
        , _lazy(std::move(lazy))
    {
        rows = read();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &_context,
            [this](const QModelIndex &, int first, int last) {
                for (int r = first; r <= last; ++r)
                    rows.insert(r, readRow(r));
            });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &_context,
            [this](const QModelIndex &, int first, int last) { rows.remove(first, last - first + 1); });
        QObject::connect(model, &QAbstractItemModel::rowsMoved, &_context,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int target) {
                const QList<Row> moved = rows.mid(first, last - first + 1);
                rows.remove(first, last - first + 1);
                const int at = target > last ? target - int(moved.size()) : target;
                for (int k = 0; k < moved.size(); ++k)
                    rows.insert(at + k, moved.at(k));
            });
        QObject::connect(model, &QAbstractItemModel::dataChanged, &_context,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &changed) {
                if (changed.isEmpty()) {
                    problems << QStringLiteral("dataChanged %1-%2 names no roles").arg(from.row()).arg(to.row());
                    for (int r = from.row(); r <= to.row(); ++r)
                        rows[r] = readRow(r);
                    return;
                }
                for (const int role : changed) {
                    bool differs = false;
                    for (int r = from.row(); r <= to.row(); ++r) {
                        const QVariant now = _model->data(_model->index(r, 0), role);
                        differs = differs || rows[r].value(role) != now;
                        rows[r][role] = now;
                    }
                    if (!differs && !_lazy.contains(role))
                        problems << QStringLiteral("dataChanged %1-%2 names role %3, which did not change")
                                        .arg(from.row())
                                        .arg(to.row())
                                        .arg(role);
                }
            });
        QObject::connect(model, &QAbstractItemModel::modelReset, &_context, [this] {
            problems << QStringLiteral("modelReset");
            rows = read();
        });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &_context, [this] {
            problems << QStringLiteral("layoutChanged");
            rows = read();
        });
    }

    Row readRow(int r) const
    {
        Row row;
        for (const int role : _roles)
            row.insert(role, _model->data(_model->index(r, 0), role));
        return row;
    }

    QList<Row> read() const
    {
        QList<Row> out;
        for (int r = 0; r < _model->rowCount(); ++r)
            out.append(readRow(r));
        return out;
    }

    // The first row and role where what the signals said differs from the model; empty when none.
    QString mismatch() const
    {
        const QList<Row> now = read();
        if (now.size() != rows.size())
            return QStringLiteral("%1 rows followed, %2 shown").arg(rows.size()).arg(now.size());
        for (int r = 0; r < now.size(); ++r) {
            for (const int role : _roles) {
                if (now[r].value(role) != rows[r].value(role))
                    return QStringLiteral("row %1 role %2: followed %3, shown %4")
                        .arg(r)
                        .arg(role)
                        .arg(rows[r].value(role).toString(), now[r].value(role).toString());
            }
        }
        return {};
    }

    QList<Row> rows;
    QStringList problems;

private:
    QAbstractItemModel *_model;
    QList<int> _roles;
    QSet<int> _lazy;
    QObject _context;
};
