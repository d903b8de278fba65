#include "mobile/providers/message_merge.h"

#include <QTest>
#include <QTimeZone>
#include <algorithm>

namespace {

QString serverId(int n)
{
    return QStringLiteral("%1").arg(n, 24, 10, QLatin1Char('0'));
}

Message makeMessage(int n)
{
    static const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    Message m;
    m.id = serverId(n);
    m.conversationId = QStringLiteral("c1");
    m.senderId = QStringLiteral("u2");
    m.content = QStringLiteral("message %1").arg(n);
    m.createdAt = base.addSecs(n);
    return m;
}

// A history of `size` messages, oldest first, all but the newest 40 from older pages, and a run of
// newest pages as repeated fetches see them: each overlaps the newest 40 and brings 10 new messages.
struct Scenario {
    QList<Message> current;
    QList<QList<Message>> pages;
    QSet<QString> older;
    QSet<QString> hidden;

    Scenario(int size, int fetches)
    {
        current.reserve(size);
        for (int n = 0; n < size; ++n) {
            current.append(makeMessage(n));
            if (n < size - 40)
                older.insert(current.last().id);
        }
        for (int f = 0; f < fetches; ++f) {
            QList<Message> page;
            for (int n = size - 40 + 10 * f; n < size + 10 + 10 * f; ++n)
                page.append(makeMessage(n));
            pages.append(page);
        }
        hidden.insert(serverId(size / 3));
        hidden.insert(serverId(size - 5));
    }
};

} // namespace

// The cost of laying the newest page over a long history must grow with the history, not with its
// square.
class BenchMessageMerge : public QObject {
    Q_OBJECT

private slots:
    void newestPage_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("1000") << 1000;
        QTest::newRow("10000") << 10000;
        QTest::newRow("100000") << 100000;
    }
    void newestPage()
    {
        QFETCH(int, size);
        // Enough distinct pages for the iterations QBENCHMARK settles on.
        Scenario s(size, 2049);
        // The steady state of repeated fetches: the first one sizes the list's storage.
        auto first = message_merge::mergeNewestPage(std::move(s.current), s.pages.last(), s.older, s.hidden);
        s.current = std::move(first.merged);
        qsizetype fetch = 0;
        QBENCHMARK
        {
            auto result = message_merge::mergeNewestPage(
                std::move(s.current), s.pages[fetch % s.pages.size()], s.older, s.hidden);
            QVERIFY(result.changed || fetch >= s.pages.size());
            s.current = std::move(result.merged);
            ++fetch;
        }
        QVERIFY(s.current.size() >= size);
    }

    void olderPage_data() { newestPage_data(); }
    void olderPage()
    {
        QFETCH(int, size);
        Scenario s(size, 0);
        int next = 0;
        QBENCHMARK
        {
            QList<Message> page;
            page.reserve(50);
            for (int n = 0; n < 50; ++n, ++next) {
                Message m = makeMessage(-1 - next);
                m.id = QStringLiteral("f%1").arg(next, 23, 10, QLatin1Char('0'));
                page.append(m);
            }
            std::reverse(page.begin(), page.end());
            QList<Message> added = message_merge::newOlderMessages(s.current, page, s.hidden);
            s.current = message_merge::joinByTime(std::move(added), std::move(s.current));
        }
        QCOMPARE(s.current.size(), size + next);
    }
};

QTEST_APPLESS_MAIN(BenchMessageMerge)
#include "bench_message_merge.moc"
