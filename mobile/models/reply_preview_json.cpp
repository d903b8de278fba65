#include "mobile/models/json_reader.h"
#include "mobile/models/message.h"

std::optional<ReplyPreview> ReplyPreview::tryParse(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ReplyPreview r;
    r.id = json::anyText(o, QLatin1StringView("id"), QString());
    if (r.id.isEmpty())
        return std::nullopt;
    // Unlike a message's own type, a quote's unknown code is not clamped: it means "kind not known".
    if (const auto code = json::optInteger(o, QLatin1StringView("type")); code && *code >= 1 && *code <= 6)
        r.type = static_cast<MessageType>(*code - 1);
    r.content = json::text(o, QLatin1StringView("content"));
    r.unavailable = json::isTrue(o, QLatin1StringView("unavailable"));
    return r;
}

QJsonObject ReplyPreview::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1StringView("id"), id);
    if (type)
        o.insert(QLatin1StringView("type"), static_cast<int>(*type) + 1);
    o.insert(QLatin1StringView("content"), content);
    if (unavailable)
        o.insert(QLatin1StringView("unavailable"), true);
    return o;
}
