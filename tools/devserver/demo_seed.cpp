/*
 * Fills a fake backend with a small social world around one main account: people, friendships,
 * wallets, calls, chats, groups and a feed. seedDemo() drives it: it creates the accounts first
 * and keeps their ids in table order, and the helpers pick people from that list by position.
 * Money is seeded before the chats, since the hiking group sends red packets. Within a chat the
 * messages go in by time, with read marks between them that decide what is left unread. Times are
 * counted back from Clock::now(), so the data looks recent whenever it is seeded.
 */
#include "demo_seed.h"

#include "mobile/models/clock.h"
#include "support/fake_backend.h"
#include "support/fake_backend_wallet.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

namespace {

// Local demo data for running the client on one's own machine: these passwords are not secrets and
// protect nothing.
constexpr auto kDemoPassword = "123456";

struct Person {
    const char *nickname;
    const char *username;
    const char *phone;
    const char *imNumber;
    const char *color;
    const char *bio;
};

// The row order matters: ids.at(n) below is the account of row n, row 0 is the main demo account,
// and rows 1 to 5 become its friends. Put new people at the end, or the positions used by the
// wallets, calls, packets and moments shift to someone else.
constexpr Person kPeople[] = {
    {"陈晓明", "demo", "13800000001", "10000001", "#3390EC", "TAVRO 用户 · 在线"},
    {"林雨桐", "linyutong", "13800000002", "10000002", "#E91E63", "设计师 · 喜欢摄影"},
    {"王浩然", "wanghaoran", "13800000003", "10000003", "#4CAF50", "后端工程师"},
    {"张思琪", "zhangsiqi", "13800000004", "10000004", "#FF9800", "产品经理"},
    {"刘子涵", "liuzihan", "13800000005", "10000005", "#9C27B0", "运营 · 旅行爱好者"},
    {"赵一凡", "zhaoyifan", "13800000006", "10000006", "#009688", "全栈开发"},
    {"孙佳怡", "sunjiayi", "13800000007", "10000007", "#795548", "UI/UX 设计"},
};

// A sunset over hills, drawn here so the demo needs no picture files.
QByteArray sunsetPng()
{
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0.0, QColor(0x2B, 0x3A, 0x67));
    sky.setColorAt(0.55, QColor(0xF2, 0x8C, 0x5B));
    sky.setColorAt(1.0, QColor(0xFC, 0xD3, 0x8A));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xE0, 0x82));
    // Drawn before the ridges so that they hide its lower part. The sun spans y 144 to 236, and at
    // its centre, x 300, the far ridge starts at y 185, halfway down a slope between (210, 230)
    // and (330, 170).
    p.drawEllipse(QPointF(300, 190), 46, 46);
    p.setBrush(QColor(0x3E, 0x4A, 0x3D));
    p.drawPolygon(QPolygonF({QPointF(0, 320), QPointF(0, 220), QPointF(110, 160), QPointF(210, 230),
        QPointF(330, 170), QPointF(480, 240), QPointF(480, 320)}));
    // The nearer, darker ridge goes on last, over the foot of the first.
    p.setBrush(QColor(0x27, 0x31, 0x29));
    p.drawPolygon(QPolygonF({QPointF(0, 320), QPointF(0, 270), QPointF(150, 230), QPointF(290, 280),
        QPointF(400, 250), QPointF(480, 275), QPointF(480, 320)}));
    p.end();
    QByteArray bytes;
    // The buffer writes straight into `bytes`. save() is given the format by name, as there is no
    // file name to tell it from.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray routeText()
{
    // The 1.5 litres of water are repeated in a reply in the hiking group, so change both
    // together.
    return QStringLiteral("周六爬山路线\n"
                          "08:00 地铁站 B 口集合\n"
                          "08:30 出发，乘公交到山脚\n"
                          "09:15 从东门上山，走青石台阶\n"
                          "11:30 到达观景台，午餐\n"
                          "13:00 沿西线下山\n"
                          "15:00 山脚农家乐喝茶，自由活动\n\n"
                          "装备：登山鞋、帽子、1.5 升水、雨衣、充电宝\n")
        .toUtf8();
}

QByteArray checklistText()
{
    // A chat quotes this list: wang answers that item 3 keeps the image for 24 hours. Renumbering
    // or rewording that item means changing his message too.
    return QStringLiteral("发布检查清单\n"
                          "1. 数据库迁移脚本已在预发环境执行\n"
                          "2. 接口网关限流配置已同步\n"
                          "3. 回滚方案：保留上一版本镜像 24 小时\n"
                          "4. 发布窗口：周四 22:00 - 23:00\n"
                          "5. 值班：王浩然、赵一凡\n")
        .toUtf8();
}

// A point in time `days` before today at hh:mm local time.
QDateTime dayAt(int days, int hour, int minute)
{
    // A fixed time of day on an earlier date: dayAt(4, 19, 2) is 19:02 four days ago, whatever the
    // hour of seeding. For moments that should keep their distance from now, use minutesAgo().
    return QDateTime(Clock::now().date().addDays(-days), QTime(hour, minute));
}

QDateTime minutesAgo(int minutes)
{
    // minutesAgo(180) is now less 10800 seconds, which may fall on the previous date.
    return Clock::now().addSecs(-60 * minutes);
}

// Posts into one conversation of a backend that must outlive it. The methods that post return the
// new message's id, which a later text() can quote. Call order is part of the data: read() stands
// for what was posted before it, so messages written after it are left unread for that person.
class Writer {
public:
    Writer(FakeBackend &backend, QString chat)
        : _backend(backend)
        , _chat(std::move(chat))
    {
    }

    // `replyTo` is the id an earlier call returned; left empty, the message quotes nothing.
    QString text(
        const QString &from, const QDateTime &at, const QString &content, const QString &replyTo = {})
    {
        return _backend.postMessageAs(from, _chat, content, {.replyToId = replyTo, .createdAt = at});
    }
    QString sticker(const QString &from, const QDateTime &at, const QString &emoji)
    {
        return _backend.postMessageAs(from, _chat, emoji, {.type = 5, .createdAt = at});
    }
    QString image(const QString &from, const QDateTime &at, const QString &name, const QByteArray &bytes)
    {
        // The upload comes first because the URL it returns is the message's content; the name and
        // the size in bytes travel beside it.
        const QString url = _backend.storeUpload(name, bytes, true);
        return _backend.postMessageAs(
            from, _chat, url, {.type = 2, .fileName = name, .fileSize = bytes.size(), .createdAt = at});
    }
    QString file(const QString &from, const QDateTime &at, const QString &name, const QByteArray &bytes)
    {
        // The same steps as in image(), but with type 4 and the last upload argument false.
        const QString url = _backend.storeUpload(name, bytes, false);
        return _backend.postMessageAs(
            from, _chat, url, {.type = 4, .fileName = name, .fileSize = bytes.size(), .createdAt = at});
    }
    void read(const QString &who) { _backend.markRead(who, _chat); }

private:
    FakeBackend &_backend;
    QString _chat;
};

// The demo user's wallet: more history than one page holds, two payout accounts and withdrawals in
// each state; the friends get enough to send red packets of their own.
void seedWallets(FakeBackend &backend, const QStringList &ids)
{
    FakeMoney &money = backend.money();
    const QString me = ids.at(0);
    // Rows 1 to 5 of the people table; the stranger in row 6 gets no money.
    const QStringList friends{ids.at(1), ids.at(2), ids.at(3), ids.at(4), ids.at(5)};
    // Dated before the other rows and large enough for them: the 24 packets sent in the loop add
    // up to 267.84, so the history never runs below zero.
    money.addTransaction(me, 1000, QStringLiteral("充值"), QStringLiteral("余额充值"), dayAt(60, 9, 0), 1);
    for (int i = 0; i < 72; ++i) {
        // Spreads 72 rows from 58 days ago to 2 days ago, five rows to four days, between 10:00
        // and 20:59. For i = 7 the day is 58 - 28 / 5 = 53 and the time 15:31. Rows that share a
        // day can be out of order: i = 10 falls at 14:10 and i = 11 at 10:23, both 50 days ago.
        const QDateTime at = dayAt(58 - (i * 4) / 5, 10 + (i * 7) % 11, (i * 13) % 60);
        // The friends turn over every five rows and the kinds of entry every six, so a friend and
        // a kind meet again after 30 rows. An unknown id gives an empty name.
        const FakeAccount *peer = backend.user(friends.at(i % friends.size()));
        const QString name = peer ? peer->nickname : QString();
        // In each run of six, rows 0, 2 and 3 are packets received, 1 and 4 packets sent, and 5 a
        // top-up. The sign of the amount gives the direction, and the last argument goes with the
        // title: 1 for a top-up, 3 for a packet sent, 4 for one received.
        switch (i % 6) {
        case 0:
        case 3:
            // Amounts run from 1.88 to 11.88 in steps of 2.5.
            money.addTransaction(
                me, 1.88 + (i % 5) * 2.5, QStringLiteral("领取红包"), QStringLiteral("来自 ") + name, at, 4);
            break;
        case 1:
        case 4:
            // Negative, as the money leaves: i = 7 gives -(6.66 + 3 * 3) = -15.66.
            money.addTransaction(me, -(6.66 + (i % 4) * 3), QStringLiteral("发红包"),
                QStringLiteral("恭喜发财，大吉大利"), at, 3);
            break;
        case 2:
            money.addTransaction(me, 88.8, QStringLiteral("领取红包"), QStringLiteral("来自 ") + name, at, 4);
            break;
        default:
            money.addTransaction(me, 100, QStringLiteral("充值"), QStringLiteral("余额充值"), at, 1);
            break;
        }
    }
    // The ids returned for the two accounts are what the withdrawals below name as their
    // destination.
    const QString alipay = money.addPayoutAccount(me,
        {.type = 1,
            .holderName = QStringLiteral("陈晓明"),
            .account = QStringLiteral("13800000001"),
            .isDefault = true});
    const QString card = money.addPayoutAccount(me,
        {.type = 3,
            .holderName = QStringLiteral("陈晓明"),
            .account = QStringLiteral("6222021234567890"),
            .bankName = QStringLiteral("招商银行")});
    // Request and review are two steps joined by the returned id. The 200 is reviewed a day later
    // without a reason, the 150 is turned down with one, and the 50 gets no review, so it stays as
    // requested.
    const FakeMoney::WithdrawalOutcome paid = money.requestWithdrawal(me, alipay, 200, dayAt(20, 14, 5));
    money.reviewWithdrawal(me, paid.id, 2, 3, {}, dayAt(19, 10, 0));
    const FakeMoney::WithdrawalOutcome rejected = money.requestWithdrawal(me, card, 150, dayAt(9, 11, 30));
    money.reviewWithdrawal(
        me, rejected.id, 3, 0, QStringLiteral("持卡人姓名与实名信息不一致"), dayAt(8, 16, 40));
    money.requestWithdrawal(me, alipay, 50, dayAt(0, 8, 15));

    // Thirty days back, well ahead of the packets that lin, zhang and liu send in the hiking
    // group.
    for (const QString &f : friends)
        money.addTransaction(f, 300, QStringLiteral("充值"), QStringLiteral("余额充值"), dayAt(30, 20, 0), 1);
}

// The hiking group's packets: one all claimed, one claimed by the demo user, one that lapsed half
// claimed and one still open.
// A call history for the demo account, each call also in the other side's history as the server
// keeps it: answered, missed and declined, voice and video, over the last days.
void seedCalls(FakeBackend &backend, const QStringList &ids)
{
    const QString me = ids.at(0);
    // One call seen from the demo user's side; `peer` is a position in ids.
    struct Entry {
        int peer;
        bool placedByMe;
        int media;
        int minutesAgo;
        int seconds; // 0: not answered
    };
    const Entry entries[] = {
        {1, false, 1, 35, 312},
        {2, true, 2, 3 * 60 + 10, 1865},
        {3, false, 1, 20 * 60, 0},
        {1, true, 1, 26 * 60, 0},
        {4, false, 2, 52 * 60, 74},
        {5, true, 1, 5 * 24 * 60 + 90, 3725},
    };
    for (const Entry &e : entries) {
        const QString peer = ids.at(e.peer);
        const QDateTime at = minutesAgo(e.minutesAgo);
        FakeCallRecord mine;
        mine.ownerId = me;
        mine.peerId = peer;
        mine.media = e.media;
        mine.startedAt = at;
        mine.durationSeconds = e.seconds;
        // 2 is a call this side placed, answered or not; 1 is an incoming call that was answered,
        // 3 an incoming one that was not.
        mine.direction = e.placedByMe ? 2 : (e.seconds > 0 ? 1 : 3);
        backend.addCallRecord(mine);
        FakeCallRecord theirs = mine;
        // The copy must not carry the id of the first record, as it is a record of its own.
        theirs.id.clear();
        theirs.ownerId = peer;
        theirs.peerId = me;
        // The mirror of the rule above, since a call one side placed comes in on the other. The
        // unanswered call to row 1 is 2 for demo and 3 for the peer; the unanswered one from row 3
        // is 3 for demo and 2 for the peer.
        theirs.direction = e.placedByMe ? (e.seconds > 0 ? 1 : 3) : 2;
        backend.addCallRecord(theirs);
    }
}

void seedHikePackets(FakeBackend &backend, const QString &group, const QStringList &ids)
{
    FakeMoney &money = backend.money();
    const QString me = ids.at(0), lin = ids.at(1), zhang = ids.at(3), liu = ids.at(4);
    const QString signUp
        = money.sendRedPacketAs(me, group, 6.66, 3, QStringLiteral("报名红包，先到先得"), dayAt(2, 9, 22));
    // Three shares and three claims, so nothing is left of this packet.
    money.claimRedPacketAs(lin, signUp, dayAt(2, 9, 22));
    money.claimRedPacketAs(liu, signUp, dayAt(2, 9, 23));
    money.claimRedPacketAs(zhang, signUp, dayAt(2, 9, 24));
    const QString thanks
        = money.sendRedPacketAs(zhang, group, 3, 2, QStringLiteral("下次一定"), dayAt(2, 9, 25));
    // Two shares, both claimed, one of them by the demo user.
    money.claimRedPacketAs(me, thanks, dayAt(2, 9, 25));
    money.claimRedPacketAs(lin, thanks, dayAt(2, 9, 26));
    const QString water = money.sendRedPacketAs(lin, group, 5, 3, QStringLiteral("买水钱"), dayAt(2, 9, 27));
    // One claim for three shares leaves two over, in a packet already two days old.
    money.claimRedPacketAs(liu, water, dayAt(2, 9, 28));
}

void seedOpenPacket(FakeBackend &backend, const QString &group, const QStringList &ids)
{
    FakeMoney &money = backend.money();
    const QString east
        = money.sendRedPacketAs(ids.at(4), group, 8.88, 3, QStringLiteral("东线走起"), minutesAgo(22));
    // One of three shares is gone and the demo user has not claimed, which leaves this packet for
    // that account to open.
    money.claimRedPacketAs(ids.at(1), east, minutesAgo(21));
}

} // namespace

// A plain picture of one hue with a soft band across it, so that every moment picture differs.
QByteArray huePng(int hue)
{
    QImage image(360, 360, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 360, 360);
    // fromHsv() takes hues from 0 to 359, hence the remainder, which also brings the second colour
    // round: 333 + 40 becomes 13. A negative hue would not be brought into range.
    g.setColorAt(0.0, QColor::fromHsv(hue % 360, 120, 230));
    g.setColorAt(1.0, QColor::fromHsv((hue + 40) % 360, 200, 150));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    // The circle moves with the hue as well: hue 296 puts its centre at x = 120 + 56 = 176.
    p.drawEllipse(QPointF(120 + hue % 120, 140), 70, 70);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A feed of a few dozen posts over the last weeks: texts, pictures, likes, comments and replies.
void seedMoments(FakeBackend &backend, const QStringList &ids)
{
    const QString me = ids.at(0), lin = ids.at(1), wang = ids.at(2), zhang = ids.at(3), liu = ids.at(4),
                  zhao = ids.at(5);
    // Authors, texts and places are each picked by i modulo their own length, 6, 10 and 5, so the
    // same combination returns after 30 posts. The demo user is last, which makes posts 5, 11, 17
    // and so on its own.
    const QStringList authors{lin, wang, zhang, liu, zhao, me};
    const QStringList texts{
        QStringLiteral("西山的日落，等了两个小时终于等到"),
        QStringLiteral("新换的机械键盘，茶轴手感不错"),
        QStringLiteral("周会结束，本周迭代顺利上线 🎉"),
        QStringLiteral("第一次爬山，腿已经不是自己的了"),
        QStringLiteral("重构完一个三千行的文件，神清气爽"),
        QStringLiteral("周末的咖啡馆，适合发呆"),
        QStringLiteral("银杏黄了，秋天真的来了"),
        QStringLiteral("推荐一本书：《设计心理学》"),
        QStringLiteral("今晚加班，外卖到了"),
        QStringLiteral("楼下新开的面馆，牛肉面很地道"),
    };
    const QStringList places{QString(), QStringLiteral("北京·西山"), QString(), QStringLiteral("北京·798"), QString()};
    const QStringList remarks{QStringLiteral("好看！"), QStringLiteral("在哪里？"), QStringLiteral("羡慕了"),
        QStringLiteral("下次带上我"), QStringLiteral("哈哈哈")};
    QStringList pictures;
    // Ten pictures are uploaded once and their URLs shared among the posts: nine hues from 0 to
    // 296 in steps of 37, then the sunset.
    for (int i = 0; i < 9; ++i)
        pictures.append(backend.storeUpload(QStringLiteral("moment-%1.png").arg(i + 1), huePng(i * 37), true));
    pictures.append(backend.storeUpload(QStringLiteral("sunset.png"), sunsetPng(), true));

    // With 36 posts seven hours apart, post 0 is dated 15180 minutes back, about ten and a half
    // days, and post 35 is dated 480 minutes back, eight hours.
    constexpr int kPosts = 36;
    QString lastSeen;
    for (int i = 0; i < kPosts; ++i) {
        const QString author = authors.at(i % authors.size());
        NewMoment spec;
        spec.content = texts.at(i % texts.size());
        spec.location = places.at(i % places.size());
        // Every fourth post gets 1 to 7 pictures, other multiples of three get one, the rest none.
        // Post 12 gets 1 + 12 % 7 = 6, numbers 2 to 7 of the list. Seven is below the ten pictures
        // there are, so no post shows one twice.
        const int pictureCount = (i % 4 == 0) ? 1 + (i % 7) : (i % 3 == 0 ? 1 : 0);
        for (int k = 0; k < pictureCount; ++k)
            spec.images.append(pictures.at((i + k) % pictures.size()));
        // Oldest first, a few hours apart, the newest about an hour ago.
        spec.createdAt = minutesAgo((kPosts - i) * 7 * 60 + 60);
        const QString post = backend.addMoment(author, spec);
        // Zero to four likes from the authors next in line. Post 9, by liu, is liked by zhao, me,
        // lin and wang. Four is less than the six authors, so the turn does not come back to the
        // post's own author; the check matters if the number of likes grows.
        for (int k = 0; k < i % 5; ++k) {
            const QString liker = authors.at((i + k + 1) % authors.size());
            if (liker != author)
                backend.likeMoment(post, liker);
        }
        if (i % 3 == 1) {
            // Two places on from the author, so someone else: post 4, by zhao, gets a remark from
            // lin. The author then answers, with the commenter passed as the one replied to.
            const QString commenter = authors.at((i + 2) % authors.size());
            backend.commentMoment(post, commenter, remarks.at(i % remarks.size()));
            if (commenter != author)
                backend.commentMoment(post, author, QStringLiteral("谢谢～"), commenter);
        }
        // This is post 32. It leaves post 33 by liu, 34 by zhao and 35 by the demo user after the
        // mark.
        if (i == kPosts - 4)
            lastSeen = post;
    }
    // Demo has read all but the last three posts, so the rail shows a badge.
    backend.markMomentsReadUpTo(me, lastSeen);
}

// Returns the logins in table order, main account first; ShotSession signs in with that first
// entry. The blocked account made further down is not among them.
QList<DemoLogin> seedDemo(FakeBackend &backend)
{
    QList<DemoLogin> logins;
    QStringList ids;
    for (const Person &p : kPeople) {
        NewAccount spec;
        // Nicknames and bios hold Chinese text and need fromUtf8(); the fields read with
        // fromLatin1() must stay ASCII.
        spec.nickname = QString::fromUtf8(p.nickname);
        spec.username = QString::fromUtf8(p.username);
        spec.password = QString::fromLatin1(kDemoPassword);
        spec.phone = QString::fromLatin1(p.phone);
        spec.imNumber = QString::fromLatin1(p.imNumber);
        spec.avatarColor = QString::fromLatin1(p.color);
        spec.bio = QString::fromUtf8(p.bio);
        ids.append(backend.addUser(spec));
        logins.append({spec.username, spec.password, spec.nickname, spec.imNumber});
    }
    const QString me = ids.at(0), lin = ids.at(1), wang = ids.at(2), zhang = ids.at(3), liu = ids.at(4),
                  zhao = ids.at(5);
    // 孙佳怡 stays a stranger, to be found and added by IM number.
    for (const QString &f : {lin, wang, zhang, liu, zhao})
        backend.makeFriends(me, f);
    // Two friendships that leave the demo user out, so that the friends are not linked through
    // that account alone.
    backend.makeFriends(lin, liu);
    backend.makeFriends(wang, zhao);
    // Set for the demo user's view of wang; his own nickname stays as it is in the table.
    backend.setRemark(me, wang, QStringLiteral("浩然（后端）"));
    // The contacts show every kind of presence: online, and offline for minutes, hours and days.
    backend.setAlwaysOnline(lin, true);
    // 12 minutes, then 300, then 4320, which is three days. No presence is set here for zhao.
    backend.setLastSeen(wang, minutesAgo(12));
    backend.setLastSeen(zhang, minutesAgo(5 * 60));
    backend.setLastSeen(liu, minutesAgo(3 * 24 * 60));
    // A former friend on the block list.
    {
        NewAccount spec;
        spec.nickname = QStringLiteral("钱多多");
        spec.username = QStringLiteral("qianduoduo");
        spec.password = QString::fromLatin1(kDemoPassword);
        spec.imNumber = QStringLiteral("10000008");
        spec.avatarColor = QStringLiteral("#607D8B");
        spec.bio = QStringLiteral("已拉黑的联系人");
        const QString qian = backend.addUser(spec);
        // Befriended first and blocked after, which is what makes this a former friend. The id
        // stays out of `ids`, so the positions used by the helpers do not move.
        backend.makeFriends(me, qian);
        backend.blockUser(me, qian);
    }
    // Has to come before the groups: the friends' top-ups are made here, and the hiking group's
    // packets are sent from those wallets.
    seedWallets(backend, ids);
    seedCalls(backend, ids);
    backend.seedAccountDemo(me);

    {
        Writer w(backend, backend.createPrivateChat(me, lin));
        w.text(lin, dayAt(4, 19, 2), QStringLiteral("晓明，周末有空吗？想去郊外拍日落"));
        w.text(me, dayAt(4, 19, 10), QStringLiteral("周六可以，周日要加班"));
        w.text(lin, dayAt(4, 19, 11), QStringLiteral("那就周六！我查了一下，那天晴天"));
        w.text(me, dayAt(4, 19, 13), QStringLiteral("去哪儿拍？"));
        w.text(lin, dayAt(4, 19, 15), QStringLiteral("西山观景台，傍晚六点左右光线最好"));
        w.sticker(me, dayAt(4, 19, 16), QStringLiteral("👍"));
        w.read(lin);
        w.text(lin, dayAt(3, 9, 40), QStringLiteral("早～我把三脚架借好了"));
        w.text(lin, dayAt(3, 9, 41), QStringLiteral("你带那个 50mm 的定焦吧"));
        w.text(me, dayAt(3, 12, 5), QStringLiteral("好，我再带一块备用电池"));
        w.text(lin, dayAt(3, 12, 7), QStringLiteral("对了，要不要叫上子涵？她说想学拍照"));
        // The id is kept so that lin's answer below can quote this question.
        const QString ask = w.text(me, dayAt(3, 12, 20), QStringLiteral("可以啊，人多热闹。几点出发？"));
        w.text(lin, dayAt(3, 12, 26), QStringLiteral("下午三点地铁站见，路上一个半小时"), ask);
        w.text(me, dayAt(3, 12, 27), QStringLiteral("收到"));
        w.read(lin);
        w.text(lin, dayAt(2, 21, 30), QStringLiteral("今天太值了！"));
        w.image(lin, dayAt(2, 21, 31), QStringLiteral("sunset.png"), sunsetPng());
        w.text(me, dayAt(2, 21, 35), QStringLiteral("这张构图绝了，山的层次感好强"));
        w.text(lin, dayAt(2, 21, 36), QStringLiteral("是你找的机位好"));
        w.sticker(lin, dayAt(2, 21, 36), QStringLiteral("😄"));
        w.text(me, dayAt(2, 21, 40), QStringLiteral("原图发我一份，我想设成壁纸"));
        w.text(lin, dayAt(2, 21, 42), QStringLiteral("晚点导出来发你"));
        w.read(lin);
        w.text(me, dayAt(1, 10, 3), QStringLiteral("昨天那家农家乐叫什么名字来着？"));
        w.text(lin, dayAt(1, 10, 20), QStringLiteral("山居小院，老板人很好"));
        w.text(lin, dayAt(1, 10, 21), QStringLiteral("下次可以带同事去团建"));
        w.text(me, dayAt(1, 10, 25), QStringLiteral("好主意，我跟思琪说一下"));
        w.read(lin);
        // The demo user reads up to here; the two messages that follow, 42 and 41 minutes old, are
        // what this chat has unread.
        w.read(me);
        w.text(lin, minutesAgo(42), QStringLiteral("下周末还去吗？听说那边的银杏黄了"));
        w.text(lin, minutesAgo(41), QStringLiteral("这次想拍人像，你当模特😂"));
    }

    {
        Writer w(backend, backend.createPrivateChat(me, wang));
        w.text(wang, dayAt(3, 14, 2), QStringLiteral("消息接口的分页我改好了，按 before 往前翻"));
        w.text(me, dayAt(3, 14, 10), QStringLiteral("一页多少条？"));
        w.text(wang, dayAt(3, 14, 11), QStringLiteral("50 条，少于 50 就说明到头了"));
        w.text(me, dayAt(3, 14, 15), QStringLiteral("好，客户端这边我按这个做"));
        w.read(wang);
        w.text(wang, dayAt(1, 16, 40), QStringLiteral("周四晚上发版，清单在这"));
        w.file(wang, dayAt(1, 16, 41), QStringLiteral("发布检查清单.txt"), checklistText());
        const QString q = w.text(me, dayAt(1, 16, 55), QStringLiteral("回滚镜像保留多久？"));
        // Quotes the question and points at item 3 of the checklist sent above; the two texts have
        // to agree.
        w.text(wang, dayAt(1, 16, 58), QStringLiteral("24 小时，清单第 3 条写了"), q);
        w.text(me, dayAt(1, 17, 0), QStringLiteral("👌 那我周四在线"));
        w.read(wang);
        w.read(me);
        // Posted after both read marks, so it is left unread for the demo user.
        w.text(wang, minutesAgo(180), QStringLiteral("预发环境已经部署好了，有空帮忙点一下登录流程"));
    }

    {
        const QString chat = backend.createPrivateChat(me, zhang);
        // Pinned in the demo user's own membership, not in zhang's. The returned pointer is used
        // directly, so the account must already be a member of the chat.
        backend.memberState(chat, me)->pinned = true;
        Writer w(backend, chat);
        w.text(zhang, dayAt(2, 10, 0), QStringLiteral("需求评审改到明天上午十点"));
        w.text(me, dayAt(2, 10, 5), QStringLiteral("好的，会议室定了吗？"));
        w.text(zhang, dayAt(2, 10, 6), QStringLiteral("3 楼小会议室，我发了日程邀请"));
        w.text(me, dayAt(2, 10, 8), QStringLiteral("收到，谢谢思琪"));
        w.read(zhang);
        w.read(me);
    }

    {
        Writer w(backend, backend.createPrivateChat(me, liu));
        w.text(liu, dayAt(5, 20, 12), QStringLiteral("晓明，听雨桐说你们周六去拍日落？"));
        w.text(me, dayAt(5, 20, 20), QStringLiteral("对，一起来吧"));
        w.text(liu, dayAt(5, 20, 21), QStringLiteral("好呀！我需要准备什么吗"));
        w.text(me, dayAt(5, 20, 25), QStringLiteral("穿双舒服的鞋就行，相机我们有"));
        // Both sides have read everything, and the last message is five days old, the oldest
        // ending among these chats.
        w.read(liu);
        w.read(me);
    }

    {
        // Created by the demo user, whose id is the first argument; the members listed are the
        // other three. wang and zhao are not in it.
        const QString hike = backend.createGroup(me, QStringLiteral("周末爬山小分队"), {lin, liu, zhang});
        Writer w(backend, hike);
        w.text(me, dayAt(2, 8, 30), QStringLiteral("这周六去西山，有兴趣的报个名"));
        w.text(lin, dayAt(2, 8, 35), QStringLiteral("+1"));
        w.text(liu, dayAt(2, 8, 40), QStringLiteral("+1，第一次爬，求带"));
        w.text(zhang, dayAt(2, 9, 2), QStringLiteral("我周六要陪爸妈，下次一定"));
        w.file(me, dayAt(2, 9, 10), QStringLiteral("爬山路线.txt"), routeText());
        const QString gear = w.text(liu, dayAt(2, 9, 15), QStringLiteral("要带多少水？"));
        w.text(me, dayAt(2, 9, 20), QStringLiteral("每人 1.5 升，山上没有小卖部"), gear);
        w.sticker(liu, dayAt(2, 9, 21), QStringLiteral("🙏"));
        // Called at this point because its packets are dated 09:22 to 09:28, right after the
        // sticker at 09:21 and before the read marks.
        seedHikePackets(backend, hike, ids);
        for (const QString &m : {me, lin, liu, zhang})
            w.read(m);
        w.text(lin, minutesAgo(25), QStringLiteral("下周还有人想去吗？这次去东线"));
        // The packet is 22 minutes old and its claim 21, so it belongs between the messages of 25
        // and 20 minutes ago. All of this follows the read marks.
        seedOpenPacket(backend, hike, ids);
        w.text(liu, minutesAgo(20), QStringLiteral("我我我！"));
    }

    {
        const QString team = backend.createGroup(zhang, QStringLiteral("产品研发群"), {me, wang, zhao});
        // Here zhang made the group and the demo user is a plain member who has muted it.
        backend.memberState(team, me)->muted = true;
        backend.setGroupInfo(team, QStringLiteral("需求评审每周二上午十点，发版前在群里同步。"));
        Writer w(backend, team);
        w.text(zhang, dayAt(3, 9, 30), QStringLiteral("本周迭代目标：消息搜索和已读回执"));
        w.text(zhao, dayAt(3, 9, 45), QStringLiteral("搜索接口我来写"));
        w.text(wang, dayAt(3, 9, 50), QStringLiteral("已读回执的推送帧我这边加"));
        w.text(me, dayAt(3, 10, 0), QStringLiteral("客户端的群已读计数我来接"));
        for (const QString &m : {me, wang, zhao, zhang})
            w.read(m);
        w.text(zhao, dayAt(1, 18, 20), QStringLiteral("搜索接口已上预发，支持按关键词查文字消息"));
        w.text(zhang, dayAt(1, 18, 30), QStringLiteral("辛苦！明天评审一下交互"));
        // The demo user alone reads on past yesterday's two messages; the others' marks stay at
        // the morning of three days ago. The message below comes after the mark.
        w.read(me);
        w.text(wang, minutesAgo(90), QStringLiteral("今晚的发版推迟到 23 点"));
    }

    {
        // The third role: demo helps run a group that 林雨桐 owns.
        const QString photo = backend.createGroup(lin, QStringLiteral("摄影爱好者"), {me, liu, zhao, wang});
        // Changes the demo user's role after createGroup() has added the account as a member; lin,
        // who made the group, is left as is.
        backend.memberState(photo, me)->role = 2;
        backend.memberState(photo, liu)->groupNickname = QStringLiteral("子涵·新手");
        // `groupMuted` on zhao's membership is a different field from the `muted` set in the
        // product group.
        backend.memberState(photo, zhao)->groupMuted = true;
        // Three more flags than in the product group's call, which leaves them at their defaults.
        backend.setGroupInfo(photo, QStringLiteral("每周分享一张作品，禁止广告。"), false, true, true);
        Writer w(backend, photo);
        w.text(lin, dayAt(2, 20, 0), QStringLiteral("本周主题：逆光人像"));
        w.image(lin, dayAt(2, 20, 2), QStringLiteral("sunset.png"), sunsetPng());
        w.text(liu, dayAt(2, 20, 10), QStringLiteral("好美！求参数"));
        for (const QString &m : {me, lin, liu, zhao, wang})
            w.read(m);
    }
    // Takes the same `ids`, so it could not run before the accounts exist; it uses nothing from
    // the chats.
    seedMoments(backend, ids);

    // A call history in every direction, so that the calls section has something to show.
    backend.addCallRecord({.ownerId = me,
        .peerId = lin,
        .direction = 1,
        .media = 2,
        .startedAt = dayAt(3, 20, 5),
        .durationSeconds = 754});
    // Unlike in seedCalls(), the records here go into the demo user's history alone, with no
    // mirrored one for the peer. Fields left out, such as `media` here, keep the defaults of the
    // record.
    backend.addCallRecord({.ownerId = me,
        .peerId = wang,
        .direction = 2,
        .startedAt = dayAt(2, 14, 30),
        .durationSeconds = 95});
    backend.addCallRecord({.ownerId = me, .peerId = zhang, .direction = 3, .startedAt = dayAt(1, 9, 12)});
    // Direction 2 with no seconds: placed by the demo user and not answered, as in the rule of
    // seedCalls().
    backend.addCallRecord({.ownerId = me,
        .peerId = liu,
        .direction = 2,
        .media = 2,
        .startedAt = minutesAgo(180),
        .durationSeconds = 0});
    // 3725 seconds is 1 h 2 min 5 s, a duration that takes in hours.
    backend.addCallRecord({.ownerId = me,
        .peerId = zhao,
        .direction = 1,
        .startedAt = minutesAgo(45),
        .durationSeconds = 3725});
    return logins;
}
