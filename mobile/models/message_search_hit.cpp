#include "mobile/models/message_search_hit.h"

#include "mobile/models/json_reader.h"

using namespace Qt::Literals::StringLiterals;

MessageSearchHit MessageSearchHit::fromJson(const QJsonObject &o)
{
    for (const auto key :
        {"message_id"_L1, "avatar"_L1, "avatar_color"_L1, "sender_name"_L1, "created_at"_L1})
        json::optText(o, key);
    for (const auto key : {"conversation_type"_L1, "type"_L1})
        json::optInteger(o, key);
    // "sender_id" is of kind any: every value is acceptable, so there is nothing to check.

    MessageSearchHit hit;
    hit.conversationId = json::text(o, "conversation_id"_L1);
    hit.conversationTitle = json::text(o, "conversation_title"_L1);
    hit.snippet = json::text(o, "snippet"_L1);
    return hit;
}
