/*
 * Reads the quoted message carried by a reply and writes it back as JSON. toJson leaves out an
 * unset type and a false unavailable, and tryParse gives those absent keys the same meaning.
 */
#include "mobile/models/json_reader.h"
#include "mobile/models/message.h"

using namespace Qt::Literals::StringLiterals;

std::optional<ReplyPreview> ReplyPreview::tryParse(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ReplyPreview quote;
    quote.id = json::anyText(o, "id"_L1, QString());
    // A quote without an id is dropped as a whole, before the other keys are checked for their
    // kind.
    if (quote.id.isEmpty())
        return std::nullopt;
    if (const auto typeCode = json::optInteger(o, "type"_L1))
        quote.type = wire::exactMessageType(*typeCode);
    quote.content = json::text(o, "content"_L1);
    quote.unavailable = json::isTrue(o, "unavailable"_L1);
    return quote;
}

QJsonObject ReplyPreview::toJson() const
{
    QJsonObject o;
    o.insert("id"_L1, id);
    if (type)
        o.insert("type"_L1, wire::code(*type));
    o.insert("content"_L1, content);
    if (unavailable)
        o.insert("unavailable"_L1, true);
    return o;
}
