/*
 * Builds a fixed set of demo users in memory and finds them by id. person() fills each record, and
 * the functions that return references keep their result in a function-local static, so those
 * references stay valid while the program runs. allUsers() and userById() build on the same two
 * lists and keep their order: demo user, contacts, generated members.
 */
#include "mobile/data/mock_data.h"

#include "mobile/models/clock.h"
#include "mobile/models/current_user.h"

#include <array>

namespace {

// The text arguments share one type, so two swapped ones still compile: id, number, nickname and
// username come before the colour, bio and phone after it. Leaving out lastSeen stores no time at
// all.
User person(const QString &id, const QString &imNumber, const QString &nickname, const QString &username,
    quint32 color, const QString &bio, const QString &phone, bool online,
    std::optional<QDateTime> lastSeen = std::nullopt)
{
    User u;
    u.id = id;
    u.imNumber = imNumber;
    u.nickname = nickname;
    u.username = username;
    u.avatarColor = color;
    u.bio = bio;
    u.phone = phone;
    u.isOnline = online;
    u.lastSeen = std::move(lastSeen);
    return u;
}

} // namespace

const User &MockData::currentUser()
{
    // The record takes the signed-out id, so userById(currentUserId()) finds it until
    // setCurrentUserId() stores another id.
    static const User demo = person(QString(kSignedOutUserId), QStringLiteral("10000001"),
        QStringLiteral("陈晓明"), QStringLiteral("chenxiaoming"), 0xFF3390EC,
        QStringLiteral("TAVRO 用户 · 在线"), QStringLiteral("+86 138 0000 0001"), true);
    return demo;
}

const QList<User> &MockData::users()
{
    static const QList<User> list = [] {
        // One clock reading serves the whole list, which keeps the offsets exact relative to each
        // other: u2 is 12 minutes back, u7 45 minutes, u4 two hours and u5 a day. A clock pinned
        // after the first call no longer affects them.
        const QDateTime now = Clock::now();
        return QList<User>{
            currentUser(),
            person(QStringLiteral("u1"), QStringLiteral("10000002"), QStringLiteral("林雨桐"),
                QStringLiteral("linyutong"), 0xFFE91E63, QStringLiteral("设计师 · 喜欢摄影"),
                QStringLiteral("+86 138 0000 0002"), true),
            person(QStringLiteral("u2"), QStringLiteral("10000003"), QStringLiteral("王浩然"),
                QStringLiteral("wanghaoran"), 0xFF4CAF50, QStringLiteral("后端工程师"),
                QStringLiteral("+86 138 0000 0003"), false, now.addSecs(-12 * 60)),
            person(QStringLiteral("u3"), QStringLiteral("10000004"), QStringLiteral("张思琪"),
                QStringLiteral("zhangsiqi"), 0xFFFF9800, QStringLiteral("产品经理"),
                QStringLiteral("+86 138 0000 0004"), true),
            person(QStringLiteral("u4"), QStringLiteral("10000005"), QStringLiteral("刘子涵"),
                QStringLiteral("liuzihan"), 0xFF9C27B0, QStringLiteral("运营 · 旅行爱好者"),
                QStringLiteral("+86 138 0000 0005"), false, now.addSecs(-2 * 3600)),
            person(QStringLiteral("u5"), QStringLiteral("10000006"), QStringLiteral("赵一凡"),
                QStringLiteral("zhaoyifan"), 0xFF009688, QStringLiteral("全栈开发"),
                QStringLiteral("+86 138 0000 0006"), false, now.addSecs(-24 * 3600)),
            person(QStringLiteral("u6"), QStringLiteral("10000007"), QStringLiteral("孙佳怡"),
                QStringLiteral("sunjiayi"), 0xFF795548, QStringLiteral("UI/UX"),
                QStringLiteral("+86 138 0000 0007"), true),
            person(QStringLiteral("u7"), QStringLiteral("10000008"), QStringLiteral("周明轩"),
                QStringLiteral("zhoumingxuan"), 0xFF607D8B, QStringLiteral("DevOps"),
                QStringLiteral("+86 138 0000 0008"), false, now.addSecs(-45 * 60)),
        };
    }();
    return list;
}

const QList<User> &MockData::generatedUsers()
{
    static const QList<User> list = [] {
        static constexpr std::array<quint32, 8> palette{
            0xFF3390EC, 0xFFE91E63, 0xFF4CAF50, 0xFFFF9800, 0xFF9C27B0, 0xFF009688, 0xFF795548, 0xFF607D8B};
        QList<User> out;
        out.reserve(26);
        for (int i = 0; i < 26; ++i) {
            // Numbers continue after u7's 10000008, names count from 1, and the palette wraps
            // after eight entries. For i = 9 this gives gen_9, number 10000018, member10 and the
            // second colour (9 % 8 = 1). Members 0, 5, 10 and so on are online; the others are
            // offline without a last-seen time.
            out.append(person(QStringLiteral("gen_") + QString::number(i), QString::number(10000009 + i),
                QStringLiteral("社区成员") + QString::number(i + 1),
                QStringLiteral("member") + QString::number(i + 1), palette[i % palette.size()],
                QStringLiteral("TAVRO 技术社区"), QString(), i % 5 == 0));
        }
        return out;
    }();
    return list;
}

QList<User> MockData::allUsers()
{
    return users() + generatedUsers();
}

std::optional<User> MockData::userById(const QString &id)
{
    // Pointers avoid copying the lists. Both calls run before the search starts, so even a match
    // among the contacts builds the generated list on first use.
    for (const QList<User> *list : {&users(), &generatedUsers()}) {
        for (const User &u : *list) {
            if (u.id == id)
                return u;
        }
    }
    return std::nullopt;
}
