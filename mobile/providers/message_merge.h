#pragma once

#include "mobile/models/message.h"

#include <QList>
#include <QSet>
#include <QString>

// The merge rules of a conversation's message list, free of any state so that their cost can be
// measured on long histories. Every step is linear in the list: ids are looked up by hash, and the
// lists being joined are already in time order, so joining them is a merge rather than a sort.
namespace message_merge {

struct NewestPageMerge {
    QList<Message> merged;
    // Whether the merged list shows anything different from the current one: another sequence of
    // ids, or a row whose state or counts changed. When false, `merged` is the current list.
    bool changed = false;
};

// The fetched newest page laid over the current list: messages of older pages that the page does not
// hold, the page itself, and messages that exist only on this device, in time order. Hidden ids and
// repeated ids of the page are left out. A page message whose status and read counts are those of the
// message held for it leaves the held message in place, loaded detail and all. The current list is taken over: its messages are moved, not
// copied, so a long history costs one pass over its rows.
NewestPageMerge mergeNewestPage(QList<Message> current, const QList<Message> &fetched,
    const QSet<QString> &olderIds, const QSet<QString> &hidden);

// The messages of an older page that are neither in the current list nor hidden, without repeats.
QList<Message> newOlderMessages(
    const QList<Message> &current, const QList<Message> &page, const QSet<QString> &hidden);

// Both lists joined in time order; on equal times the first list's messages come first.
QList<Message> joinByTime(QList<Message> first, QList<Message> second);

// A conversation or message id that the server issued (24 hexadecimal digits).
bool isServerId(const QString &id);

} // namespace message_merge
