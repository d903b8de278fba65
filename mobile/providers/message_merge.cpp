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
    QList<Message> out;
    out.reserve(first.size() + second.size());
    std::merge(std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()),
               std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()),
               std::back_inserter(out), earlier);
    return out;
}

QList<Message> mergeNewestPage(const QList<Message> &current, const QList<Message> &fetched,
                               const QSet<QString> &olderIds, const QSet<QString> &hidden)
{
    QSet<QString> fetchedIds;
    fetchedIds.reserve(fetched.size());
    QList<Message> page;
    page.reserve(fetched.size());
    for (const Message &m : fetched) {
        if (hidden.contains(m.id) || fetchedIds.contains(m.id))
            continue;
        fetchedIds.insert(m.id);
        page.append(m);
    }

    QList<Message> keptOlder;
    QList<Message> localOnly;
    for (const Message &m : current) {
        if (fetchedIds.contains(m.id) || hidden.contains(m.id))
            continue;
        if (olderIds.contains(m.id))
            keptOlder.append(m);
        else if (!isServerId(m.id))
            localOnly.append(m);
    }
    // Stable joins in this order keep older messages before the page and the page before local-only
    // messages when their times are equal.
    return joinByTime(joinByTime(std::move(keptOlder), std::move(page)), std::move(localOnly));
}

bool differs(const QList<Message> &current, const QList<Message> &merged)
{
    if (current.size() != merged.size())
        return true;
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (!(current[i] == merged[i]))
            return true;
    }
    return false;
}

QList<Message> newOlderMessages(const QList<Message> &current, const QList<Message> &page,
                                const QSet<QString> &hidden)
{
    QSet<QString> known;
    known.reserve(current.size() + page.size());
    for (const Message &m : current)
        known.insert(m.id);
    QList<Message> added;
    for (const Message &m : page) {
        if (known.contains(m.id) || hidden.contains(m.id))
            continue;
        known.insert(m.id);
        added.append(m);
    }
    return added;
}

} // namespace message_merge
