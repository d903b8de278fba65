#include "mobile/providers/message_merge.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <numeric>
#include <random>

namespace {

qint64 msecsOf(const Message &m)
{
    return m.createdAt.toMSecsSinceEpoch();
}

// The newest-page rules written out plainly, as the merge must behave: the page without hidden and
// repeated ids, a page message in the same state and counts as the one held for it giving way to the
// held one; kept older and local-only rows of the current list; all of it in time order, older rows
// before the page and the page before local-only rows on equal times.
QList<Message> plainNewestPage(const QList<Message> &current, const QList<Message> &fetched,
    const QSet<QString> &olderIds, const QSet<QString> &hidden)
{
    QList<Message> page;
    QSet<QString> pageIds;
    for (const Message &m : fetched) {
        if (hidden.contains(m.id) || pageIds.contains(m.id))
            continue;
        pageIds.insert(m.id);
        const auto held = std::find_if(
            current.cbegin(), current.cend(), [&m](const Message &c) { return c.id == m.id; });
        const bool same = held != current.cend() && held->status == m.status
            && held->readCount == m.readCount && held->memberCount == m.memberCount;
        page.append(same ? *held : m);
    }
    QList<Message> older, local;
    for (const Message &m : current) {
        if (pageIds.contains(m.id) || hidden.contains(m.id))
            continue;
        if (!message_merge::isServerId(m.id))
            local.append(m);
        else if (olderIds.contains(m.id))
            older.append(m);
    }
    QList<Message> all = older + page + local;
    std::stable_sort(
        all.begin(), all.end(), [](const Message &a, const Message &b) { return msecsOf(a) < msecsOf(b); });
    return all;
}

QList<Message> plainOlderPage(
    const QList<Message> &current, const QList<Message> &page, const QSet<QString> &hidden)
{
    QSet<QString> seen;
    for (const Message &m : current)
        seen.insert(m.id);
    QList<Message> added;
    for (const Message &m : page) {
        if (hidden.contains(m.id) || seen.contains(m.id))
            continue;
        seen.insert(m.id);
        added.append(m);
    }
    return added;
}

// Random lists over a small pool of ids and times, so that repeats, equal times, hidden and
// local-only ids, out-of-order lists and pages that change nothing all occur.
class Generator {
public:
    explicit Generator(quint32 seed)
        : _rng(seed)
    {
    }

    int below(int n) { return int(_rng.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }

    QString id(int n)
    {
        if (n % 7 == 3)
            return QStringLiteral("local-%1").arg(n);
        QString hex = QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0'));
        return n % 5 == 0 ? hex.toUpper() : hex;
    }

    Message message(int n, int time)
    {
        static const QDateTime base = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC).toLocalTime();
        Message m;
        m.id = id(n);
        m.conversationId = QStringLiteral("c1");
        m.content = QStringLiteral("m%1").arg(n);
        m.createdAt = base.addSecs(time);
        if (chance(10))
            m.status = MessageStatus::read;
        if (chance(10))
            m.readCount = below(3);
        if (chance(15))
            m.redPacket = chance(50) ? RedPacketData::bareReference(QStringLiteral("p%1").arg(n))
                                     : RedPacketData{QStringLiteral("p%1").arg(n), 8.8, 0, {}, 2};
        return m;
    }

    // Unique ids, mostly in time order.
    QList<Message> history(int pool, int length)
    {
        QList<int> ids(pool);
        std::iota(ids.begin(), ids.end(), 0);
        std::shuffle(ids.begin(), ids.end(), std::mt19937(_rng.generate()));
        QList<Message> out;
        int time = 0;
        for (int i = 0; i < std::min(pool, length); ++i) {
            time += below(3);
            out.append(message(ids[i], chance(8) ? below(time + 1) : time));
        }
        if (chance(20))
            std::sort(out.begin(), out.end(), [](const Message &a, const Message &b) { return a.id < b.id; });
        return out;
    }

    QSet<QString> subset(const QList<Message> &list, int percent)
    {
        QSet<QString> out;
        for (const Message &m : list) {
            if (chance(percent))
                out.insert(m.id);
        }
        return out;
    }

private:
    QRandomGenerator _rng;
};

} // namespace

// The merge of fetched pages into a conversation's list, checked against the rules written out
// plainly on many random lists.
class TstMessageMerge : public QObject {
    Q_OBJECT

private slots:
    void newestPageFollowsTheRules()
    {
        for (quint32 seed = 1; seed <= 3000; ++seed) {
            Generator g(seed);
            const int pool = 1 + g.below(40);
            const QList<Message> current = g.history(pool, g.below(pool + 1));
            QList<Message> fetched;
            if (g.chance(30) && !current.isEmpty()) {
                // The page repeats the list's newest rows as they are: often nothing changes.
                fetched = current.mid(g.below(int(current.size())));
            } else {
                const int count = g.below(12);
                for (int i = 0; i < count; ++i) {
                    Message m = g.message(g.below(pool + 5), g.below(90));
                    fetched.append(m);
                    if (g.chance(10))
                        fetched.append(m);
                }
                std::stable_sort(fetched.begin(), fetched.end(),
                    [](const Message &a, const Message &b) { return msecsOf(a) < msecsOf(b); });
            }
            const QSet<QString> older = g.chance(80) ? g.subset(current, 70) : QSet<QString>();
            QSet<QString> hidden = g.subset(current, 8);
            if (!fetched.isEmpty() && g.chance(20))
                hidden.insert(fetched[g.below(int(fetched.size()))].id);

            const QList<Message> expected = plainNewestPage(current, fetched, older, hidden);
            // A second holder of the list (a view's copy) must not see it change.
            const QList<Message> held = current;
            const message_merge::NewestPageMerge result
                = message_merge::mergeNewestPage(current, fetched, older, hidden);
            QVERIFY2(result.merged == expected, qPrintable(QStringLiteral("seed %1").arg(seed)));
            QVERIFY2(
                result.changed == (expected != current), qPrintable(QStringLiteral("seed %1").arg(seed)));
            QVERIFY(held == current);
        }
    }

    // The poll brings a red packet message back with its bare reference; the packet claimed here
    // keeps its loaded detail, so the bubble does not offer it again, and nothing counts as changed.
    // A changed read count does change the row.
    void heldMessageStaysWhenItsStateIsTheSame()
    {
        const QDateTime at = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC).toLocalTime();
        Message held;
        held.id = QStringLiteral("65f0a1b2c3d4e5f601234567");
        held.conversationId = QStringLiteral("c1");
        held.type = MessageType::redPacket;
        held.createdAt = at;
        held.readCount = 2;
        held.redPacket = RedPacketData{QStringLiteral("p1"), 8.8, 0, {RedPacketClaim{"100", "我", 8.8}}, 2};
        Message polled = held;
        polled.redPacket = RedPacketData::bareReference(QStringLiteral("p1"));
        polled.content = QStringLiteral("恭喜发财");

        const auto same = message_merge::mergeNewestPage({held}, {polled}, {}, {});
        QVERIFY(!same.changed);
        QCOMPARE(same.merged, QList<Message>{held});

        polled.readCount = 3;
        const auto counted = message_merge::mergeNewestPage({held}, {polled}, {}, {});
        QVERIFY(counted.changed);
        QCOMPARE(counted.merged, QList<Message>{polled});
    }

    void olderPageFollowsTheRules()
    {
        for (quint32 seed = 1; seed <= 2000; ++seed) {
            Generator g(seed);
            const int pool = 1 + g.below(40);
            const QList<Message> current = g.history(pool, g.below(pool + 1));
            QList<Message> page;
            const int count = g.below(12);
            for (int i = 0; i < count; ++i)
                page.append(g.message(g.below(pool + 8), g.chance(70) ? -1 - g.below(50) : g.below(60)));
            std::stable_sort(page.begin(), page.end(),
                [](const Message &a, const Message &b) { return msecsOf(a) < msecsOf(b); });
            const QSet<QString> hidden = g.subset(page, 15);

            const QList<Message> added = message_merge::newOlderMessages(current, page, hidden);
            QVERIFY2(added == plainOlderPage(current, page, hidden),
                qPrintable(QStringLiteral("seed %1").arg(seed)));

            QList<Message> expected = added + current;
            std::stable_sort(expected.begin(), expected.end(),
                [](const Message &a, const Message &b) { return a.createdAt < b.createdAt; });
            const QList<Message> held = current;
            QCOMPARE(message_merge::joinByTime(added, current), expected);
            QVERIFY(held == current);
        }
    }
};

QTEST_GUILESS_MAIN(TstMessageMerge)
#include "tst_message_merge.moc"
