#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace keyed_rows {

// Marks the members of one longest strictly increasing subsequence of `seq`, in O(n log n).
inline std::vector<char> longestIncreasing(const std::vector<qsizetype> &seq)
{
    const std::size_t n = seq.size();
    std::vector<std::size_t> tails; // tails[k]: index in seq of the smallest tail of a run of length k + 1
    std::vector<std::ptrdiff_t> previous(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), seq[i],
            [&seq](std::size_t t, qsizetype value) { return seq[t] < value; });
        if (at != tails.begin())
            previous[i] = std::ptrdiff_t(*(at - 1));
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<char> member(n, 0);
    for (std::ptrdiff_t i = tails.empty() ? -1 : std::ptrdiff_t(tails.back()); i >= 0;
         i = previous[std::size_t(i)])
        member[std::size_t(i)] = 1;
    return member;
}

} // namespace keyed_rows

// A list model of rows keyed by a text id, for every list the client shows. A derived model gives its
// rows, the key of a row and the value of each role; the base brings the shown rows to each new list
// with the removes, moves, inserts and dataChanged between the two (dataChanged naming the roles that
// changed), never a reset, so delegates, scroll positions and selections survive every ordinary change.
//
// Rows after the keyed ones ("trailing rows", such as a typing indicator) are counted by the base and
// answered by `trailingData`.
//
// Keys are unique among the shown rows: of an id listed twice only one row is shown.
template <typename Row> class KeyedRowModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(_rows.size()) + _trailing;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() < 0)
            return {};
        const qsizetype row = index.row();
        if (row < qsizetype(_rows.size()))
            return roleData(_rows[std::size_t(row)], role);
        if (row < qsizetype(_rows.size()) + _trailing)
            return trailingData(int(row - qsizetype(_rows.size())), role);
        return {};
    }

    // The keyed rows, in the order shown.
    const std::vector<Row> &rows() const { return _rows; }
    int keyedRowCount() const { return int(_rows.size()); }
    const Row *rowAt(int row) const
    {
        return row >= 0 && row < int(_rows.size()) ? &_rows[std::size_t(row)] : nullptr;
    }
    // The row shown under `key`; -1 when none is.
    int indexOfKey(const QString &key) const
    {
        _ensureIndex();
        return int(_index.value(key, -1));
    }

protected:
    virtual const QString &keyOf(const Row &row) const = 0;
    virtual QVariant roleData(const Row &row, int role) const = 0;
    virtual QVariant trailingData(int trailingRow, int role) const
    {
        Q_UNUSED(trailingRow);
        Q_UNUSED(role);
        return {};
    }
    // The roles whose values differ between the shown row and the next row of the same key. The
    // default asks `roleData` for every role of `roleNames()`; models with many rows compare fields.
    virtual QList<int> changedRoles(const Row &shown, const Row &next) const
    {
        QList<int> roles;
        const QHash<int, QByteArray> names = roleNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            if (roleData(shown, it.key()) != roleData(next, it.key()))
                roles.append(it.key());
        }
        std::sort(roles.begin(), roles.end());
        return roles;
    }

    // Brings the keyed rows to `next`.
    void setRows(const QList<Row> &next)
    {
        applyKeyed(
            next.size(), [&next, this](qsizetype i) -> const QString & { return keyOf(next[i]); },
            [&next](qsizetype i, qsizetype) { return next[i]; },
            [&next, this](Row &shown, qsizetype i, qsizetype) {
                QList<int> roles = changedRoles(shown, next[i]);
                if (!roles.isEmpty())
                    shown = next[i];
                return roles;
            });
    }

    // Brings the keyed rows to a new list of `n` entries without building rows for the entries that
    // are shown already:
    // - keyAt(i) -> const QString &: the key of entry i;
    // - make(i, previous) -> Row: the row of a new entry, `previous` being the entry shown above it
    //   (-1 for the first row);
    // - update(Row &, i, previous) -> QList<int>: brings a shown row up to date with entry i and gives
    //   the roles whose values changed (none: nothing to announce).
    // Entries are passed by their position in the new list; of entries sharing a key only one is used.
    template <typename KeyAt, typename Make, typename Update>
    void applyKeyed(qsizetype n, KeyAt &&keyAt, Make &&make, Update &&update)
    {
        const qsizetype old = qsizetype(_rows.size());
        const bool wasEmpty = old == 0;

        // The unchanged ends are found by key alone; only the part between them is diffed.
        const qsizetype shorter = std::min(n, old);
        qsizetype prefix = 0;
        while (prefix < shorter && keyOf(_rows[std::size_t(prefix)]) == keyAt(prefix))
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && keyOf(_rows[std::size_t(old - 1 - suffix)]) == keyAt(n - 1 - suffix))
            ++suffix;
        const qsizetype oldMidEnd = old - suffix;
        const qsizetype newMidEnd = n - suffix;

        // The new middle, each key once and none that the unchanged ends already show.
        std::vector<qsizetype> mid;
        std::vector<std::pair<qsizetype, qsizetype>> fresh; // [first, end) of inserted rows, ascending
        QHash<QString, qsizetype> wanted;
        if (prefix < oldMidEnd || prefix < newMidEnd) {
            const bool ends = prefix > 0 || suffix > 0;
            if (ends)
                _ensureIndex();
            wanted.reserve(newMidEnd - prefix);
            mid.reserve(std::size_t(newMidEnd - prefix));
            for (qsizetype i = prefix; i < newMidEnd; ++i) {
                QString key = keyAt(i);
                if (wanted.contains(key))
                    continue;
                if (ends) {
                    const qsizetype at = _index.value(key, -1);
                    if (at >= 0 && (at < prefix || at >= oldMidEnd))
                        continue;
                }
                wanted.insert(std::move(key), qsizetype(mid.size()));
                mid.push_back(i);
            }

            // 1. Removes, back to front, one signal per contiguous run.
            for (qsizetype i = oldMidEnd - 1; i >= prefix;) {
                if (wanted.contains(keyOf(_rows[std::size_t(i)]))) {
                    --i;
                    continue;
                }
                qsizetype first = i;
                while (first - 1 >= prefix && !wanted.contains(keyOf(_rows[std::size_t(first - 1)])))
                    --first;
                beginRemoveRows({}, int(first), int(i));
                _rows.erase(_rows.begin() + first, _rows.begin() + i + 1);
                _indexValid = false;
                endRemoveRows();
                i = first - 1;
            }

            // 2. Moves. The rows that keep their relative order are the longest increasing run of their
            // positions taken in the new order; only the others move, each to just after the row that
            // precedes it in the new order. A row jumping to the top is one move, not a shuffle.
            const qsizetype keptEnd = qsizetype(_rows.size()) - suffix;
            if (keptEnd > prefix) {
                QHash<QString, qsizetype> position;
                position.reserve(keptEnd - prefix);
                for (qsizetype i = prefix; i < keptEnd; ++i)
                    position.insert(keyOf(_rows[std::size_t(i)]), i);
                std::vector<QString> kept;
                std::vector<qsizetype> positions;
                kept.reserve(std::size_t(keptEnd - prefix));
                positions.reserve(std::size_t(keptEnd - prefix));
                for (const qsizetype i : mid) {
                    QString key = keyAt(i);
                    const auto at = position.constFind(key);
                    if (at != position.cend()) {
                        positions.push_back(*at);
                        kept.push_back(std::move(key));
                    }
                }
                const std::vector<char> stays = keyed_rows::longestIncreasing(positions);
                for (std::size_t k = 0; k < kept.size(); ++k) {
                    if (stays[k])
                        continue;
                    const qsizetype from = position.value(kept[k]);
                    const qsizetype target = k == 0 ? prefix : position.value(kept[k - 1]) + 1;
                    if (from == target)
                        continue;
                    beginMoveRows({}, int(from), int(from), {}, int(target));
                    const qsizetype to = from < target ? target - 1 : target;
                    Row moved = std::move(_rows[std::size_t(from)]);
                    _rows.erase(_rows.begin() + from);
                    _rows.insert(_rows.begin() + to, std::move(moved));
                    _indexValid = false;
                    endMoveRows();
                    for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
                        position[keyOf(_rows[std::size_t(i)])] = i;
                }
            }

            // 3. Inserts: the kept rows now stand in the new order, so every run of new entries goes in
            // where the new order puts it.
            for (std::size_t j = 0; j < mid.size();) {
                const qsizetype at = prefix + qsizetype(j);
                if (at < qsizetype(_rows.size()) - suffix && keyOf(_rows[std::size_t(at)]) == keyAt(mid[j])) {
                    ++j;
                    continue;
                }
                // The run ends at the next entry that is the kept row standing at `at`.
                const bool keptFollows = at < qsizetype(_rows.size()) - suffix;
                const QString followingKey = keptFollows ? keyOf(_rows[std::size_t(at)]) : QString();
                std::size_t end = j;
                std::vector<Row> made;
                while (end < mid.size() && !(keptFollows && keyAt(mid[end]) == followingKey)) {
                    const qsizetype previous = end > 0 ? mid[end - 1] : (prefix > 0 ? prefix - 1 : -1);
                    made.push_back(make(mid[end], previous));
                    ++end;
                }
                const qsizetype count = qsizetype(made.size());
                const bool atEnd = at == qsizetype(_rows.size());
                beginInsertRows({}, int(at), int(at + count - 1));
                _rows.insert(_rows.begin() + at, std::make_move_iterator(made.begin()),
                    std::make_move_iterator(made.end()));
                if (atEnd && _indexValid && !wasEmpty) {
                    for (qsizetype i = at; i < at + count; ++i)
                        _index.insert(keyOf(_rows[std::size_t(i)]), i);
                } else {
                    _indexValid = false;
                }
                endInsertRows();
                fresh.emplace_back(at, at + count);
                j = end;
            }
        }
        // A list filled from nothing stands exactly in the order of `wanted`.
        if (wasEmpty && !_rows.empty()) {
            _index = std::move(wanted);
            _indexValid = true;
        }

        // 4. Changed values, one signal per contiguous run of changed rows with the roles that changed.
        const qsizetype midCount = qsizetype(mid.size());
        const auto sourceOf = [&](qsizetype row) {
            if (row < prefix)
                return row;
            if (row < prefix + midCount)
                return mid[std::size_t(row - prefix)];
            return newMidEnd + (row - prefix - midCount);
        };
        const qsizetype shown = qsizetype(_rows.size());
        std::size_t nextFresh = 0;
        qsizetype runStart = -1;
        QList<int> runRoles;
        const auto closeRun = [&](qsizetype end) {
            if (runStart >= 0) {
                std::sort(runRoles.begin(), runRoles.end());
                emit dataChanged(index(int(runStart)), index(int(end - 1)), runRoles);
                runStart = -1;
                runRoles.clear();
            }
        };
        for (qsizetype row = 0; row < shown; ++row) {
            if (nextFresh < fresh.size() && row == fresh[nextFresh].first) {
                // Rows made in this pass are up to date already.
                closeRun(row);
                row = fresh[nextFresh].second - 1;
                ++nextFresh;
                continue;
            }
            const QList<int> roles
                = update(_rows[std::size_t(row)], sourceOf(row), row > 0 ? sourceOf(row - 1) : qsizetype(-1));
            if (roles.isEmpty()) {
                closeRun(row);
                continue;
            }
            if (runStart < 0)
                runStart = row;
            for (const int role : roles) {
                if (!runRoles.contains(role))
                    runRoles.append(role);
            }
        }
        closeRun(shown);
    }

    // Adds the entries from the first one not shown yet up to `n` after the keyed rows, for a caller
    // that knows the entries before them are the shown rows unchanged (a page appended at the end):
    // the shown rows are not walked, so the cost is that of the new rows alone. An entry whose key is
    // shown already is skipped. keyAt and make as for applyKeyed.
    template <typename KeyAt, typename Make> void appendKeyed(qsizetype n, KeyAt &&keyAt, Make &&make)
    {
        const qsizetype old = qsizetype(_rows.size());
        if (n <= old)
            return;
        _ensureIndex();
        std::vector<Row> made;
        made.reserve(std::size_t(n - old));
        QHash<QString, qsizetype> added;
        qsizetype previous = old - 1;
        for (qsizetype i = old; i < n; ++i) {
            const QString &key = keyAt(i);
            if (_index.contains(key) || added.contains(key))
                continue;
            added.insert(key, old + qsizetype(made.size()));
            made.push_back(make(i, previous));
            previous = i;
        }
        if (made.empty())
            return;
        beginInsertRows({}, int(old), int(old + qsizetype(made.size()) - 1));
        _rows.insert(_rows.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
        _index.insert(added);
        endInsertRows();
    }

    // Shows `count` rows after the keyed ones.
    void setTrailingRows(int count)
    {
        const int keyed = int(_rows.size());
        if (count > _trailing) {
            beginInsertRows({}, keyed + _trailing, keyed + count - 1);
            _trailing = count;
            endInsertRows();
        } else if (count < _trailing) {
            beginRemoveRows({}, keyed + count, keyed + _trailing - 1);
            _trailing = count;
            endRemoveRows();
        }
    }
    int trailingRows() const { return _trailing; }

private:
    void _ensureIndex() const
    {
        if (_indexValid)
            return;
        _index.clear();
        _index.reserve(qsizetype(_rows.size()));
        for (std::size_t i = 0; i < _rows.size(); ++i)
            _index.insert(keyOf(_rows[i]), qsizetype(i));
        _indexValid = true;
    }

    std::vector<Row> _rows;
    int _trailing = 0;
    // Row of each key, rebuilt on demand after a change that shifts rows other than at the end.
    mutable QHash<QString, qsizetype> _index;
    mutable bool _indexValid = true;
};
