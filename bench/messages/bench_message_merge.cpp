#include "mobile/providers/message_merge.h"

#include <QTest>
#include <algorithm>

namespace {

QString serverId(int n)
{
    return QStringLiteral("%1").arg(n, 24, 10, QLatin1Char('0'));
}

// Shaped as the provider reads messages from the server: times in local time, which is what makes
// comparing them dear.
Message makeMessage(int n, const QString &id)
{
    static const QDateTime base = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toLocalTime();
    Message m;
    m.id = id;
    m.conversationId = QStringLiteral("c1");
    m.senderId = QStringLiteral("u2");
    m.content = QStringLiteral("message %1").arg(n);
    m.createdAt = base.addSecs(n);
    return m;
}

Message makeMessage(int n)
{
    return makeMessage(n, serverId(n));
}

// A history of `size` messages, oldest first, all but the newest 40 from older pages, as after
// paging back through it.
struct History {
    QList<Message> current;
    QSet<QString> older;
    QSet<QString> hidden;

    explicit History(int size)
    {
        current.reserve(size);
        for (int n = 0; n < size; ++n) {
            current.append(makeMessage(n));
            if (n < size - 40)
                older.insert(current.last().id);
        }
        hidden.insert(serverId(size / 3));
        hidden.insert(serverId(size - 5));
    }
};

// Enough distinct pages for the iterations a measurement settles on.
constexpr int kPages = 4096;

void addSizes()
{
    QTest::addColumn<int>("size");
    QTest::newRow("1000") << 1000;
    QTest::newRow("10000") << 10000;
    QTest::newRow("100000") << 100000;
}

} // namespace

// The cost of laying a fetched page over a long history must grow with the history, not faster.
// Each iteration is one merge as the provider runs it; the pages are built beforehand, so only the
// merge is measured. Run with -callgrind for instruction counts (steady under load), without it for
// wall time.
class BenchMessageMerge : public QObject {
    Q_OBJECT

private slots:
    void newestPage_data() { addSizes(); }
    void newestPage()
    {
        QFETCH(int, size);
        History h(size);
        // Repeated fetches of the newest page: each overlaps the newest 40 messages and brings 10 new
        // ones, so the list keeps its length and every merge changes it.
        QList<QList<Message>> pages;
        pages.reserve(kPages);
        for (int f = 0; f < kPages; ++f) {
            QList<Message> page;
            for (int n = size - 40 + 10 * f; n < size + 10 + 10 * f; ++n)
                page.append(makeMessage(n));
            pages.append(page);
        }
        // The steady state: the first fetch sizes the list's storage.
        auto first = message_merge::mergeNewestPage(std::move(h.current), pages.last(), h.older, h.hidden);
        h.current = std::move(first.merged);
        qsizetype fetch = 0;
        QBENCHMARK
        {
            auto result = message_merge::mergeNewestPage(
                std::move(h.current), pages[fetch % kPages], h.older, h.hidden);
            h.current = std::move(result.merged);
            ++fetch;
        }
        QVERIFY(h.current.size() >= size);
    }

    void olderPage_data() { addSizes(); }
    void olderPage()
    {
        QFETCH(int, size);
        History h(size);
        // Pages of 50 older messages, each older than the one before, oldest first as the server
        // sends them.
        QList<QList<Message>> pages;
        pages.reserve(kPages);
        for (int p = 0; p < kPages; ++p) {
            QList<Message> page;
            page.reserve(50);
            for (int k = 49; k >= 0; --k) {
                const int n = 50 * p + k;
                page.append(makeMessage(-1 - n, QStringLiteral("f%1").arg(n, 23, 10, QLatin1Char('0'))));
            }
            pages.append(page);
        }
        // The steady state of paging back: the first page gives the list room at its front, which
        // the following pages use (the first one costs a move of the whole history).
        QList<Message> warm = message_merge::newOlderMessages(h.current, pages.first(), h.hidden);
        h.current = message_merge::joinByTime(std::move(warm), std::move(h.current));
        h.current.remove(h.current.size() - 50, 50);
        qsizetype next = 1;
        QBENCHMARK
        {
            // As the provider does it: the new messages are found against the list in memory, then
            // put in front of it.
            QList<Message> added = message_merge::newOlderMessages(h.current, pages[next % kPages], h.hidden);
            h.current = message_merge::joinByTime(std::move(added), std::move(h.current));
            // The history keeps its length, or the smaller sizes would be measured on lists many
            // times longer after a few hundred iterations.
            h.current.remove(h.current.size() - 50, 50);
            ++next;
            if (next == kPages)
                QFAIL("more iterations than prepared pages: pass -iterations");
        }
        QCOMPARE(h.current.size(), size);
    }
};

QTEST_GUILESS_MAIN(BenchMessageMerge)
#include "bench_message_merge.moc"
