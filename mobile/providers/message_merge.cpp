#include "mobile/providers/message_merge.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

namespace message_merge {

namespace {

bool earlier(const Message &a, const Message &b)
{
    return a.createdAt < b.createdAt;
}

void sortByTime(QList<Message> &list)
{
    // Lists arrive in time order nearly always; the check keeps the common case linear.
    if (!std::is_sorted(list.cbegin(), list.cend(), earlier))
        std::stable_sort(list.begin(), list.end(), earlier);
}

// A small table of ids, for the sets of a page (tens of ids) that every row of a long history is
// checked against. Its hash reads the id in words and costs a fraction of the general string hash,
// and its slots sit in one block, so a look-up touches one or two cache lines.
class IdTable {
public:
    explicit IdTable(qsizetype expected)
    {
        qsizetype size = 16;
        while (size < 2 * expected)
            size *= 2;
        _slots.resize(size);
        _mask = size - 1;
    }

    // The value stored for the id, or -1 when it is not in the table.
    qsizetype find(const QString &id) const
    {
        const quint64 h = hashOf(id);
        for (qsizetype i = qsizetype(h) & _mask;; i = (i + 1) & _mask) {
            const Slot &slot = _slots[i];
            if (!slot.id)
                return -1;
            if (slot.hash == h && *slot.id == id)
                return slot.value;
        }
    }

    // Adds the id unless it is there; false when it was. The id must outlive the table.
    bool insert(const QString &id, qsizetype value)
    {
        const quint64 h = hashOf(id);
        qsizetype i = qsizetype(h) & _mask;
        for (;; i = (i + 1) & _mask) {
            const Slot &slot = _slots[i];
            if (!slot.id)
                break;
            if (slot.hash == h && *slot.id == id)
                return false;
        }
        _slots[i] = Slot{h, &id, value};
        if (++_count * 2 > _slots.size())
            grow();
        return true;
    }

private:
    struct Slot {
        quint64 hash = 0;
        const QString *id = nullptr;
        qsizetype value = 0;
    };

    static quint64 hashOf(const QString &id)
    {
        const QChar *p = id.constData();
        qsizetype n = id.size();
        quint64 h = 0x9e3779b97f4a7c15ULL ^ quint64(n);
        for (; n >= 4; p += 4, n -= 4) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            h = (h ^ word) * 0xff51afd7ed558ccdULL;
            h ^= h >> 32;
        }
        for (; n > 0; ++p, --n)
            h = (h ^ p->unicode()) * 0xc4ceb9fe1a85ec53ULL;
        return h ^ (h >> 29);
    }

    void grow()
    {
        const QList<Slot> old = std::exchange(_slots, QList<Slot>(_slots.size() * 2));
        _mask = _slots.size() - 1;
        for (const Slot &slot : old) {
            if (!slot.id)
                continue;
            qsizetype i = qsizetype(slot.hash) & _mask;
            while (_slots[i].id)
                i = (i + 1) & _mask;
            _slots[i] = slot;
        }
    }

    QList<Slot> _slots;
    qsizetype _mask = 0;
    qsizetype _count = 0;
};

} // namespace

bool isServerId(const QString &id)
{
    if (id.size() != 24)
        return false;
    for (const QChar c : id) {
        // Folding the case bit maps 'A'-'F' onto 'a'-'f' and leaves the digits as they are.
        const char16_t u = c.unicode();
        const char16_t lower = u | 0x20;
        if (!((u >= u'0' && u <= u'9') || (lower >= u'a' && lower <= u'f')))
            return false;
    }
    return true;
}

QList<Message> joinByTime(QList<Message> first, QList<Message> second)
{
    sortByTime(first);
    sortByTime(second);
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    // An older page lies wholly before the history: it goes in front, in the history's own storage.
    if (!earlier(second.first(), first.last())) {
        for (qsizetype i = first.size() - 1; i >= 0; --i)
            second.prepend(std::move(first[i]));
        return second;
    }
    QList<Message> out;
    out.reserve(first.size() + second.size());
    std::merge(std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()),
        std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()),
        std::back_inserter(out), earlier);
    return out;
}

namespace {

// Where a row of the merged list comes from (the current list or the fetched page), with its time
// read once: comparing QDateTime values in local time is far dearer than comparing numbers.
struct Source {
    bool fromPage = false;
    bool localOnly = false;
    qsizetype index = 0;
    qint64 msecs = 0;
};

// A fetched message changes a held one only through its delivery state and its read counts. Anything
// else the held copy has is at least as current: a red packet's detail loaded or claimed here is not in
// a page, whose messages carry the bare packet reference, and must not give way to it.
bool sameState(const Message &held, const Message &fetched)
{
    return held.status == fetched.status && held.readCount == fetched.readCount
        && held.memberCount == fetched.memberCount;
}

bool earlierSource(const Source &a, const Source &b)
{
    return a.msecs < b.msecs;
}

QList<Source> joinSources(QList<Source> first, QList<Source> second)
{
    for (QList<Source> *run : {&first, &second}) {
        if (!std::is_sorted(run->cbegin(), run->cend(), earlierSource))
            std::stable_sort(run->begin(), run->end(), earlierSource);
    }
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    QList<Source> out;
    out.reserve(first.size() + second.size());
    std::merge(
        first.cbegin(), first.cend(), second.cbegin(), second.cend(), std::back_inserter(out), earlierSource);
    return out;
}

} // namespace

NewestPageMerge mergeNewestPage(QList<Message> current, const QList<Message> &fetched,
    const QSet<QString> &olderIds, const QSet<QString> &hidden)
{
    // Ids that take a current row out: the page's own (the page replaces them) and the hidden ones.
    constexpr qsizetype kHidden = -2;
    IdTable dropped(fetched.size() + hidden.size());
    for (const QString &id : hidden)
        dropped.insert(id, kHidden);
    QList<Source> page;
    page.reserve(fetched.size());
    for (qsizetype i = 0; i < fetched.size(); ++i) {
        if (dropped.insert(fetched[i].id, i))
            page.append(Source{true, false, i, fetched[i].createdAt.toMSecsSinceEpoch()});
    }

    // One pass over the history. The page overlaps its newest end, so the kept older messages before
    // the first row that changes stay where they are; only the rows from there on are collected.
    const QList<Message> &rows = std::as_const(current);
    const qsizetype n = rows.size();
    qsizetype firstOther = n; // the first row that is not a kept older message
    bool olderSorted = true;
    qint64 lastOlder = std::numeric_limits<qint64>::min();
    QList<Source> olderAfter;
    QList<Source> localOnly;
    QList<qsizetype> heldAt(fetched.size(), -1); // the current row of each page message, if any
    for (qsizetype i = 0; i < n; ++i) {
        const QString &id = rows[i].id;
        const qsizetype onPage = dropped.find(id);
        const bool gone = onPage != -1;
        if (onPage >= 0 && heldAt[onPage] < 0)
            heldAt[onPage] = i;
        const bool local = !gone && !isServerId(id);
        if (!gone && !local && olderIds.contains(id)) {
            const qint64 msecs = rows[i].createdAt.toMSecsSinceEpoch();
            olderSorted = olderSorted && msecs >= lastOlder;
            lastOlder = msecs;
            if (i > firstOther)
                olderAfter.append(Source{false, false, i, msecs});
            continue;
        }
        if (firstOther == n)
            firstOther = i;
        if (local)
            localOnly.append(Source{false, true, i, rows[i].createdAt.toMSecsSinceEpoch()});
    }
    // A page message in the same state as the row held for it: the held row stays, with its own time.
    for (Source &s : page) {
        const qsizetype held = heldAt[s.index];
        if (held >= 0 && sameState(rows[held], fetched[s.index]))
            s = Source{false, false, held, rows[held].createdAt.toMSecsSinceEpoch()};
    }
    for (QList<Source> *run : {&page, &localOnly}) {
        if (!std::is_sorted(run->cbegin(), run->cend(), earlierSource))
            std::stable_sort(run->begin(), run->end(), earlierSource);
    }

    // The leading kept rows stay in place when they are in time order and none is later than the
    // earliest row joining them; on equal times kept older messages come first.
    qint64 joining = std::numeric_limits<qint64>::max();
    if (!page.isEmpty())
        joining = page.first().msecs;
    if (!localOnly.isEmpty())
        joining = std::min(joining, localOnly.first().msecs);
    qsizetype stay = firstOther;
    QList<Source> olderMoved;
    while (stay > 0) {
        const qint64 msecs = rows[stay - 1].createdAt.toMSecsSinceEpoch();
        if (olderSorted && msecs <= joining)
            break;
        --stay;
        olderMoved.append(Source{false, false, stay, msecs});
    }
    std::reverse(olderMoved.begin(), olderMoved.end());
    olderMoved.append(olderAfter);
    // Stable joins in this order keep older messages before the page and the page before local-only
    // messages when their times are equal.
    const QList<Source> tail
        = joinSources(joinSources(std::move(olderMoved), std::move(page)), std::move(localOnly));

    bool changed = stay + tail.size() != n;
    for (qsizetype j = 0; j < tail.size() && !changed; ++j) {
        const Source &s = tail[j];
        changed = s.fromPage ? !(fetched[s.index] == rows[stay + j]) : s.index != stay + j;
    }
    if (!changed)
        return {std::move(current), false};

    // Only the rows from `stay` on are rebuilt; the kept ones are moved, not copied.
    QList<Message> rebuilt;
    rebuilt.reserve(tail.size());
    for (const Source &s : tail)
        rebuilt.append(s.fromPage ? fetched[s.index] : std::move(current[s.index]));
    current.resize(stay);
    current.reserve(stay + rebuilt.size());
    for (Message &m : rebuilt)
        current.append(std::move(m));
    return {std::move(current), true};
}

QList<Message> newOlderMessages(
    const QList<Message> &current, const QList<Message> &page, const QSet<QString> &hidden)
{
    // The page is small and the history long: the page's ids are looked up while the history is read
    // once, so no table the size of the history is built. Each id maps to its first place in the page.
    IdTable firstPlace(page.size());
    QList<bool> known(page.size(), false);
    qsizetype open = 0;
    for (qsizetype i = 0; i < page.size(); ++i) {
        if (!hidden.contains(page[i].id) && firstPlace.insert(page[i].id, i))
            ++open;
    }
    for (qsizetype r = 0; r < current.size() && open > 0; ++r) {
        const qsizetype k = firstPlace.find(current[r].id);
        if (k >= 0 && !known[k]) {
            known[k] = true;
            --open;
        }
    }
    QList<Message> added;
    for (qsizetype i = 0; i < page.size(); ++i) {
        if (firstPlace.find(page[i].id) == i && !known[i])
            added.append(page[i]);
    }
    return added;
}

} // namespace message_merge
