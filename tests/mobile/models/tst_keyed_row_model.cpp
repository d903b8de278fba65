/*
 * Tests the list model base class by feeding it changing lists and watching the signals it sends.
 * randomLists() edits a plain QList at random, hands it to setRows() and checks the model against
 * the list, while a model tester, a mirror fed by the signals and a reset counter watch from
 * outside. ordinaryChangesAreSmall() then fixes how many signals typical changes may cost.
 * ItemModel below is the smallest subclass that can be driven this way.
 */
#include "mobile/models/keyed_row_model.h"
#include "support/model_mirror.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct Item {
    QString key;
    QString label;
    int count = 0;
    // Compares key, label and count together; the check of a shown row against its list entry
    // relies on it.
    bool operator==(const Item &) const = default;
};

// FooterRole has a value only on trailing rows: roleData() falls through to an empty QVariant for
// it.
enum { KeyRole = Qt::UserRole + 1, LabelRole, CountRole, FooterRole };

// The smallest list on the base: rows, their key and their role values, nothing else.
class ItemModel : public KeyedRowModel<Item> {
public:
    using KeyedRowModel::setRows;
    using KeyedRowModel::setTrailingRows;
    QHash<int, QByteArray> roleNames() const override
    {
        return {{KeyRole, "key"}, {LabelRole, "label"}, {CountRole, "count"}, {FooterRole, "footer"}};
    }

protected:
    // Returns a reference into the item, so an override must not build the key as a temporary.
    const QString &keyOf(const Item &item) const override { return item.key; }
    QVariant roleData(const Item &item, int role) const override
    {
        switch (role) {
        case KeyRole:
            return item.key;
        case LabelRole:
            return item.label;
        case CountRole:
            return item.count;
        default:
            return {};
        }
    }
    QVariant trailingData(int row, int role) const override
    {
        // Trailing rows have no Item behind them, so the row number is their only content and the
        // keyed roles stay empty.
        return role == FooterRole ? QVariant(row) : QVariant();
    }
};

// What the edits of one case may do.
enum Edit : unsigned { insertOne = 1, removeOne = 2, moveOne = 4, relabel = 8, recount = 16, appendRun = 32,
    prependRun = 64, duplicate = 128, clearAll = 256, reverse = 512, footer = 1024 };

// Takes the keyed rows only; trailing rows are counted by rowCount() but are not part of rows().
QStringList keysOf(const ItemModel &m)
{
    QStringList out;
    for (const Item &item : m.rows())
        out << item.key;
    return out;
}

} // namespace

class TstKeyedRowModel : public QObject {
    Q_OBJECT

private slots:
    // Random lists against the plain rules: each key shown once, in the order of the list; every
    // signal consistent (the tester); a view that follows the signals alone sees what the model shows,
    // and no signal names a role that did not change; never a reset.
    void randomLists_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<unsigned>("edits");

        const unsigned everything = insertOne | removeOne | moveOne | relabel | recount | appendRun
            | prependRun | duplicate | clearAll | reverse | footer;
        QTest::newRow("every kind of edit, short lists") << 11u << 6 << 600 << everything;
        QTest::newRow("every kind of edit, long lists") << 12u << 120 << 150 << everything;
        QTest::newRow("moves only") << 13u << 30 << 300 << unsigned(moveOne | reverse);
        QTest::newRow("values only") << 14u << 30 << 300 << unsigned(relabel | recount);
        // Starts empty, so the first rows also arrive as a change and not with the initial fill.
        QTest::newRow("growing at both ends") << 15u << 0 << 200 << unsigned(appendRun | prependRun | recount);
        QTest::newRow("inserts and removes") << 16u << 20 << 300 << unsigned(insertOne | removeOne);
        QTest::newRow("keys listed twice") << 17u << 10 << 300 << unsigned(duplicate | moveOne | insertOne | removeOne);
        QTest::newRow("to and from empty") << 18u << 3 << 200 << unsigned(clearAll | appendRun | relabel);
    }

    void randomLists()
    {
        QFETCH(quint32, seed);
        QFETCH(int, initial);
        QFETCH(int, rounds);
        QFETCH(unsigned, edits);
        // A fixed seed gives the same edits on each run, so a failing round can be repeated.
        QRandomGenerator rng(seed);
        int nextKey = 0;
        // The key number only goes up, so a removed key never comes back. Labels and counts
        // repeat, so different keys can hold equal values: number 8 gives k8, L1 and 3.
        const auto fresh = [&] {
            const int n = nextKey++;
            return Item{QStringLiteral("k%1").arg(n), QStringLiteral("L%1").arg(n % 7), n % 5};
        };

        QList<Item> list;
        for (int i = 0; i < initial; ++i)
            list << fresh();
        ItemModel model;
        // Attached while the model is still empty, so it watches the first fill too. In QtTest
        // mode a broken model rule is reported as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(list);
        // The mirror and the reset counter start after the first fill, so they judge only the
        // changes made in the rounds.
        ModelMirror mirror(&model, {KeyRole, LabelRole, CountRole, FooterRole});
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        int footerRows = 0;

        for (int round = 0; round < rounds; ++round) {
            // The list without the copies that `duplicate` added last round.
            QList<Item> distinct;
            QSet<QString> seen;
            for (const Item &item : std::as_const(list)) {
                // The first entry for a key is kept and later copies are dropped, so copies do not
                // pile up from round to round.
                if (!seen.contains(item.key)) {
                    seen.insert(item.key);
                    distinct << item;
                }
            }
            list = distinct;

            const int count = 1 + int(rng.bounded(3));
            for (int e = 0; e < count; ++e) {
                // Picks one of the eleven bits, from 1 (insertOne) to 1024 (footer).
                const unsigned kind = 1u << rng.bounded(11);
                // An edit the case does not allow is skipped and not drawn again, so a round may
                // pass the same list twice and must then stay quiet.
                if (!(edits & kind))
                    continue;
                // Needs a list with at least one entry, so each use below tests the size first.
                const auto anyRow = [&] { return int(rng.bounded(quint32(list.size()))); };
                switch (kind) {
                case insertOne:
                    // The bound is size + 1 so that the new entry can also land after the last
                    // one.
                    list.insert(int(rng.bounded(quint32(list.size() + 1))), fresh());
                    break;
                case removeOne:
                    if (!list.isEmpty())
                        list.removeAt(anyRow());
                    break;
                case moveOne:
                    if (list.size() > 1)
                        list.move(anyRow(), anyRow());
                    break;
                case relabel:
                    if (!list.isEmpty())
                        list[anyRow()].label += QLatin1Char('x');
                    break;
                case recount:
                    if (!list.isEmpty())
                        list[anyRow()].count += 1;
                    break;
                case appendRun:
                    // k starts between 0 and 3 and runs down to 0, so one to four entries are
                    // added.
                    for (int k = int(rng.bounded(4)); k >= 0; --k)
                        list.append(fresh());
                    break;
                case prependRun:
                    // Each entry goes in front of the one before, so the run ends up with its
                    // newest key first.
                    for (int k = int(rng.bounded(4)); k >= 0; --k)
                        list.prepend(fresh());
                    break;
                case duplicate:
                    // The copy stays in the list passed to setRows(), and a later edit of the same
                    // round may change one of the two, so equal keys can come with different
                    // values.
                    if (!list.isEmpty())
                        list.insert(int(rng.bounded(quint32(list.size() + 1))), list.at(anyRow()));
                    break;
                case clearAll:
                    // Clearing happens on one draw in four, which lets the list grow between
                    // clears.
                    if (rng.bounded(4) == 0)
                        list.clear();
                    break;
                case reverse:
                    if (rng.bounded(6) == 0)
                        std::reverse(list.begin(), list.end());
                    break;
                case footer:
                    // Zero to two trailing rows; the number holds for later rounds until this edit
                    // is drawn again.
                    footerRows = int(rng.bounded(3));
                    break;
                }
            }
            model.setRows(list);
            model.setTrailingRows(footerRows);

            // Each key once, in an order the list has, each row showing its entry's values.
            const QStringList shown = keysOf(model);
            // A set drops repeats, so equal sizes mean no key is shown twice.
            QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()).size(), shown.size());
            QSet<QString> listed;
            for (const Item &item : std::as_const(list))
                listed.insert(item.key);
            QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()), listed);
            qsizetype at = 0;
            for (const Item &row : model.rows()) {
                // `at` never moves back, so a row out of list order runs it off the end. With k1,
                // k2, k1 in the list, k1 then k2 passes, and so does k2 then k1.
                while (at < list.size() && list.at(at).key != row.key)
                    ++at;
                QVERIFY2(at < list.size(), "the shown order is not the order of the list");
                QCOMPARE(row, list.at(at));
                // The distance from the start of the storage is the row number that the key
                // look-up must return.
                QCOMPARE(model.indexOfKey(row.key), int(&row - model.rows().data()));
            }
            QCOMPARE(model.rowCount(), int(shown.size()) + footerRows);
            QCOMPARE(mirror.mismatch(), QString());
            QCOMPARE(mirror.problems, QStringList());
        }
        QCOMPARE(resets.size(), 0);
    }

    // The common changes cost one signal each, and rows that did not change hear nothing.
    void ordinaryChangesAreSmall()
    {
        ItemModel model;
        QList<Item> list;
        for (int i = 0; i < 6; ++i)
            list << Item{QStringLiteral("k%1").arg(i), QStringLiteral("L"), i};
        model.setRows(list);
        // The spies are made after the first setRows(), so the initial insert is not counted.
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        // The last row jumps to the top with a new count: one move, one change of that role only.
        Item top = list.takeLast();
        top.count = 99;
        list.prepend(top);
        model.setRows(list);
        QCOMPARE(moves.size(), 1);
        QCOMPARE(inserts.size() + removes.size(), 0);
        QCOMPARE(changes.size(), 1);
        // The change is reported at row 0, where the row stands after the move, not at its old row
        // 5.
        QCOMPARE(changes.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changes.first().at(1).toModelIndex().row(), 0);
        QCOMPARE(changes.first().at(2).value<QList<int>>(), QList<int>{CountRole});

        // A run added and a run gone: one insert and one remove.
        moves.clear();
        // Only the move and change spies hold earlier signals; the other two were just found
        // empty, so their counts start from zero.
        changes.clear();
        // Removes k1 and k2. With n1 and n2 added the list goes from k5 k0 k1 k2 k3 k4 to k5 n1 n2
        // k0 k3 k4, two separate runs of two.
        list.remove(2, 2);
        list.insert(1, Item{QStringLiteral("n1"), QStringLiteral("L"), 0});
        list.insert(2, Item{QStringLiteral("n2"), QStringLiteral("L"), 0});
        model.setRows(list);
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(removes.size(), 1);
        QCOMPARE(moves.size() + changes.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TstKeyedRowModel)
#include "tst_keyed_row_model.moc"
