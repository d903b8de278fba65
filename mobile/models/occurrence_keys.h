#pragma once

#include <QHash>
#include <QString>

namespace keyed_rows {

// The row keys of a list whose ids may be absent or repeat (the server's transactions, claims,
// members): each id followed by how many equal ids stand above it, "a#0", "a#1", and "#0" for the
// first record without one. Every record thus gets a row of its own in a KeyedRowModel, and a row
// keeps its key while records come and go around it. The suffix holds no "#", so no two ids give the
// same key. The count goes on from where it stopped, for a list that only grows at its end; `reset`
// starts it over.
class OccurrenceKeys {
public:
    QString next(const QString &id)
    {
        const int n = _seen[id]++;
        return id + u'#' + QString::number(n);
    }
    void reset() { _seen.clear(); }

private:
    QHash<QString, int> _seen;
};

} // namespace keyed_rows
