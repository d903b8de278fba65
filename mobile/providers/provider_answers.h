#pragma once

#include "mobile/models/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace provider_detail {

// A list answer where none counts as empty; any other kind makes the answer unreadable.
inline QJsonArray listAnswer(const QJsonValue &answer, const QString &what)
{
    if (json::isAbsent(answer))
        return {};
    if (!answer.isArray())
        throw JsonKindError(what);
    return answer.toArray();
}

inline QJsonObject objectAnswer(const QJsonValue &answer)
{
    if (!answer.isObject())
        throw JsonKindError(QStringLiteral("data"));
    return answer.toObject();
}

} // namespace provider_detail
