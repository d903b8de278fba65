/*
 * Reads one JSON object field by field into a credentials record whose optional members stay unset
 * for what is left out.
 */
#include "mobile/models/call_credentials.h"

#include "mobile/models/json_reader.h"

using namespace Qt::StringLiterals;

CallCredentials CallCredentials::fromJson(const QJsonObject &o)
{
    CallCredentials c;
    c.provider = json::text(o, "provider"_L1, u"local"_s);
    c.url = json::optText(o, "url"_L1);
    c.token = json::optText(o, "token"_L1);
    c.sdkAppId = json::optInteger(o, "sdk_app_id"_L1);
    c.roomId = json::optInteger(o, "room_id"_L1);
    // anyText() yields a plain string, so without this check an absent id would turn into a set
    // value.
    if (!json::isAbsent(o.value("user_id"_L1)))
        c.userId = json::anyText(o, "user_id"_L1);
    c.userSig = json::optText(o, "user_sig"_L1);
    c.meeting = json::objectOrIgnored(o, "meeting"_L1);
    c.attendee = json::objectOrIgnored(o, "attendee"_L1);
    // Dropped, but still held to their kind.
    json::optText(o, "room_name"_L1);
    json::optText(o, "region"_L1);
    return c;
}
