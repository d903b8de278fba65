/*
 * Builds feed posts and their comments from server JSON and reports the people embedded in them.
 * momentFromJson fills the whole post first and only then passes user objects to the callback, so
 * an error thrown while the post's fields are read leaves the callback uncalled. Comments are
 * therefore walked twice, once for the data and once for the people.
 */
#include "mobile/models/moment_post.h"

#include "mobile/models/clock.h"
#include "mobile/models/json_reader.h"

using namespace Qt::StringLiterals;

MomentPost MomentPost::copyWith(const QList<MomentComment> &newComments) const
{
    MomentPost p = *this;
    p.comments = newComments;
    return p;
}

MomentComment momentCommentFromJson(const QJsonObject &o)
{
    MomentComment c;
    c.id = json::anyText(o, "id"_L1);
    c.userId = json::anyText(o, "user_id"_L1);
    c.content = json::text(o, "content"_L1);
    if (!json::isAbsent(o.value("reply_to_user_id"_L1)))
        c.replyToUserId = json::anyText(o, "reply_to_user_id"_L1);
    // Dropped, but still held to its kind.
    json::optText(o, "created_at"_L1);
    return c;
}

static QStringList textForms(const std::optional<QJsonArray> &list)
{
    QStringList out;
    if (!list)
        return out;
    for (const QJsonValue &v : *list)
        out.append(json::anyText(v));
    return out;
}

MomentPost momentFromJson(
    const QJsonObject &o, const std::function<void(const QJsonObject &user)> &rememberUser)
{
    MomentPost p;
    p.id = json::anyText(o, "id"_L1);
    p.userId = json::anyText(o, "user_id"_L1);
    p.content = json::text(o, "content"_L1);
    // An unreadable time becomes the present, so two readings of such a post can compare unequal.
    p.createdAt = isotime::parse(json::text(o, "created_at"_L1)).value_or(Clock::now());
    p.location = json::text(o, "location"_L1);
    p.images = textForms(json::optArray(o, "images"_L1));
    p.likedBy = textForms(json::optArray(o, "liked_by"_L1));
    const auto comments = json::optArray(o, "comments"_L1);
    if (comments) {
        for (const QJsonValue &v : *comments) {
            // Entries that are not objects are skipped, so one stray value does not cost the whole
            // post.
            if (v.isObject())
                p.comments.append(momentCommentFromJson(v.toObject()));
        }
    }

    // Calling an empty std::function throws, and the default argument is an empty one.
    if (rememberUser) {
        if (const auto author = json::objectOrIgnored(o, "author"_L1))
            rememberUser(*author);
        if (const auto likers = json::arrayOrIgnored(o, "like_users"_L1)) {
            for (const QJsonValue &v : *likers) {
                if (v.isObject())
                    rememberUser(v.toObject());
            }
        }
        // Someone who both liked and commented can be reported more than once; the callback must
        // cope with repeats.
        if (comments) {
            for (const QJsonValue &v : *comments) {
                if (!v.isObject())
                    continue;
                const QJsonObject c = v.toObject();
                if (const auto user = json::objectOrIgnored(c, "user"_L1))
                    rememberUser(*user);
                if (const auto replyUser = json::objectOrIgnored(c, "reply_user"_L1))
                    rememberUser(*replyUser);
            }
        }
    }
    return p;
}
