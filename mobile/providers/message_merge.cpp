#include "mobile/providers/message_merge.h"

#include <algorithm>
#include <iterator>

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

} // namespace

bool isServerId(const QString &id)
{
    if (id.size() != 24)
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    });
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
    QSet<QString> fetchedIds;
    fetchedIds.reserve(fetched.size());
    QList<Source> page;
    page.reserve(fetched.size());
    for (qsizetype i = 0; i < fetched.size(); ++i) {
        const QString &id = fetched[i].id;
        if (hidden.contains(id) || fetchedIds.contains(id))
            continue;
        fetchedIds.insert(id);
        page.append(Source{true, false, i, fetched[i].createdAt.toMSecsSinceEpoch()});
    }

    const QList<Message> &rows = std::as_const(current);
    QList<Source> keptOlder;
    QList<Source> localOnly;
    keptOlder.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString &id = rows[i].id;
        if (fetchedIds.contains(id) || hidden.contains(id))
            continue;
        if (!isServerId(id))
            localOnly.append(Source{false, true, i, rows[i].createdAt.toMSecsSinceEpoch()});
        else if (olderIds.contains(id))
            keptOlder.append(Source{false, false, i, rows[i].createdAt.toMSecsSinceEpoch()});
    }
    // Stable joins in this order keep older messages before the page and the page before local-only
    // messages when their times are equal.
    const QList<Source> order
        = joinSources(joinSources(std::move(keptOlder), std::move(page)), std::move(localOnly));

    // The kept rows are the current rows themselves, so only their positions and the fetched rows
    // need comparing.
    bool changed = order.size() != rows.size();
    bool keptInOrder = true;
    qsizetype lastKept = -1;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const Source &s = order[i];
        if (!changed)
            changed = s.fromPage ? !(fetched[s.index] == rows[i]) : s.index != i;
        if (!s.fromPage) {
            keptInOrder = keptInOrder && s.index > lastKept;
            lastKept = s.index;
        }
    }
    if (!changed)
        return {std::move(current), false};

    if (!keptInOrder) {
        QList<Message> merged;
        merged.reserve(order.size());
        for (const Source &s : order)
            merged.append(s.fromPage ? fetched[s.index] : std::move(current[s.index]));
        return {std::move(merged), true};
    }
    // The usual case: the kept rows keep their relative order, so the list is rebuilt in its own
    // storage. Kept rows first close ranks towards the front, then move back to their final places
    // from the end, leaving the gaps for the fetched rows.
    qsizetype kept = 0;
    for (const Source &s : order) {
        if (s.fromPage)
            continue;
        if (s.index != kept)
            current[kept] = std::move(current[s.index]);
        ++kept;
    }
    current.resize(order.size());
    for (qsizetype j = order.size() - 1; j >= 0; --j) {
        const Source &s = order[j];
        if (s.fromPage) {
            current[j] = fetched[s.index];
        } else {
            --kept;
            if (kept != j)
                current[j] = std::move(current[kept]);
        }
    }
    return {std::move(current), true};
}

QList<Message> newOlderMessages(
    const QList<Message> &current, const QList<Message> &page, const QSet<QString> &hidden)
{
    // The page is small and the history long: the page's ids are looked up while the history is read
    // once, so no table the size of the history is built.
    QSet<QString> pending;
    pending.reserve(page.size());
    for (const Message &m : page) {
        if (!hidden.contains(m.id))
            pending.insert(m.id);
    }
    for (const Message &m : current) {
        if (pending.isEmpty())
            break;
        pending.remove(m.id);
    }
    QList<Message> added;
    for (const Message &m : page) {
        if (pending.remove(m.id))
            added.append(m);
    }
    return added;
}

} // namespace message_merge
