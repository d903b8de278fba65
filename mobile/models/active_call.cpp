/*
 * Updates a call by copying it and overwriting what a change set names, and turns JSON id lists
 * into strings.
 */
#include "mobile/models/active_call.h"

#include "mobile/models/json_reader.h"

#include <QJsonArray>

ActiveCall ActiveCall::copyWith(const ActiveCallChanges &changes) const
{
    ActiveCall c = *this;
    if (changes.title)
        c.title = *changes.title;
    if (changes.memberIds)
        c.memberIds = *changes.memberIds;
    if (changes.joinedIds)
        c.joinedIds = *changes.joinedIds;
    if (changes.phase)
        c.phase = *changes.phase;
    if (changes.clearError)
        c.error.reset();
    else if (changes.error)
        c.error = changes.error;
    // There is no counterpart to clearError here: an answer time can be replaced but not removed
    // through a change.
    if (changes.answeredAt)
        c.answeredAt = changes.answeredAt;
    return c;
}

QStringList callIdList(const QJsonValue &value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    // Order and duplicates are kept, so a list of "7", "" and "7" gives two entries.
    for (const QJsonValue &v : value.toArray()) {
        const QString id = json::anyText(v);
        if (!id.isEmpty())
            out.append(id);
    }
    return out;
}
