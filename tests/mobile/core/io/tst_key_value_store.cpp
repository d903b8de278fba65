/*
 * Drives a key-value store through a temporary database that is created afresh before each test
 * and dropped after it, so keys do not leak from one test to the next. Values go in through kv()
 * and come back through the same store, through a reopened one or, for the journal mode, through a
 * separate SQLite connection. Together the tests fix that a key holds either a text or a list,
 * that prefix scans take the prefix literally and return sorted keys, and that a store without an
 * open file throws when used.
 */
#include "mobile/core/io/key_value_store.h"
#include "support/temp_key_value_store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

class TstKeyValueStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TempKeyValueStore> _temp;
    // Asks _temp on every call rather than keeping a reference, so a call made after reopen() gets
    // the current store. Valid only between init() and cleanup(), since _temp is null outside
    // them.
    KeyValueStore &kv() { return _temp->store(); }

private slots:
    void init() { _temp = std::make_unique<TempKeyValueStore>(); }
    void cleanup() { _temp.reset(); }

    void textsAndListsKeepTheirKind()
    {
        QVERIFY(kv().isOpen());
        kv().setText(QStringLiteral("t"), QStringLiteral("值 \"quoted\" ,[]"));
        // The null string in the middle and the quote in the last item check that the stored form
        // keeps both the number of items and their exact characters.
        kv().setList(QStringLiteral("l"), {QStringLiteral("a"), QString(), QStringLiteral("c\"d")});
        QCOMPARE(kv().text(QStringLiteral("t")), std::optional<QString>(QStringLiteral("值 \"quoted\" ,[]")));
        QCOMPARE(kv().list(QStringLiteral("l")),
            std::optional<QStringList>(QStringList{QStringLiteral("a"), QString(), QStringLiteral("c\"d")}));
        // A text is not a list and a list is not a text.
        QCOMPARE(kv().list(QStringLiteral("t")), std::nullopt);
        QCOMPARE(kv().text(QStringLiteral("l")), std::nullopt);
        QVERIFY(kv().contains(QStringLiteral("l")));

        // Overwriting changes the kind along with the value: once the text is in, the old list
        // must no longer be readable under the same key.
        kv().setText(QStringLiteral("l"), QStringLiteral("now a text"));
        QCOMPARE(kv().text(QStringLiteral("l")), std::optional<QString>(QStringLiteral("now a text")));
        QCOMPARE(kv().list(QStringLiteral("l")), std::nullopt);

        kv().remove(QStringLiteral("l"));
        QVERIFY(!kv().contains(QStringLiteral("l")));
        // Storing a null QString still creates the key, so the answer is an optional holding an
        // empty string, unlike the nullopt of a key that was not written. QString compares null
        // and empty as equal, so either may come back.
        kv().setText(QStringLiteral("null"), QString());
        QCOMPARE(kv().text(QStringLiteral("null")), std::optional<QString>(QString()));
        QCOMPARE(kv().text(QStringLiteral("missing")), std::nullopt);
    }

    void prefixScanMatchesOnlyThePrefix_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("expected");
        // U+10FFFF is the highest code point, so a scan that finds its upper bound by raising the
        // last character has nothing higher to move to. The keys ending in it cover that edge.
        const QString top = QString::fromUcs4(U"\U0010FFFF");
        // In an SQL LIKE pattern "_" stands for any one character, so an unescaped "a_" would also
        // bring in "ab", "aXb2" and "a%c". The "%" row guards the other wildcard in the same way.
        QTest::newRow("underscore is no wildcard") << "a_" << QStringList{"a_", "a_b1", "a_b_c"};
        QTest::newRow("percent is no wildcard") << "a%" << QStringList{"a%c"};
        // The closing underscore ends the number: after "chat_hidden_7" this prefix has "_" where
        // "chat_hidden_77_y" has "7", so that key stays out.
        QTest::newRow("user 7 is not user 77")
            << "chat_hidden_7_" << QStringList{"chat_hidden_7_", "chat_hidden_7_x"};
        QTest::newRow("user 77") << "chat_hidden_77_" << QStringList{"chat_hidden_77_y"};
        QTest::newRow("no match") << "zzz" << QStringList{};
        QTest::newRow("non-ascii") << "前缀" << QStringList{"前缀一", QStringLiteral("前缀") + top};
        QTest::newRow("ends in the last code point")
            << QStringLiteral("前缀") + top << QStringList{QStringLiteral("前缀") + top};
        QTest::newRow("empty prefix gives all")
            << ""
            << QStringList{"a%c", "a_", "a_b1", "a_b_c", "aXb2", "ab", "b", "chat_hidden_7_",
                   "chat_hidden_77_y", "chat_hidden_7_x", "前缀一", QStringLiteral("前缀") + top};
    }

    void prefixScanMatchesOnlyThePrefix()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, expected);
        const QString top = QString::fromUcs4(U"\U0010FFFF");
        for (const QString &k : {QStringLiteral("a_b1"), QStringLiteral("aXb2"), QStringLiteral("a%c"),
                 QStringLiteral("a_"), QStringLiteral("a_b_c"), QStringLiteral("ab"), QStringLiteral("b"),
                 QStringLiteral("chat_hidden_7_x"), QStringLiteral("chat_hidden_77_y"),
                 QStringLiteral("chat_hidden_7_"), QStringLiteral("前缀一"), QStringLiteral("前缀") + top})
            kv().setText(k, QStringLiteral("v"));
        const QStringList got = kv().keysWithPrefix(prefix);
        // The scan itself must be sorted, though the keys went in unordered. The expected rows are
        // sorted separately because they are not strictly in order: "chat_hidden_7_" is listed
        // before "chat_hidden_77_y", yet "7" (0x37) sorts below "_" (0x5F).
        QVERIFY(std::is_sorted(got.begin(), got.end()));
        QStringList sortedExpected = expected;
        std::sort(sortedExpected.begin(), sortedExpected.end());
        QCOMPARE(got, sortedExpected);
        QCOMPARE(kv().countWithPrefix(prefix), expected.size());
    }

    void keysNeverChangeTheStatement()
    {
        // Pasted into the SQL text, this key would close the string literal and start a second
        // statement. It has to behave as plain data when written, read, scanned and removed, and
        // "other" must survive to the end.
        const QString hostile = QStringLiteral("x'); DROP TABLE kv; --");
        kv().setText(hostile, QStringLiteral("v"));
        kv().setText(QStringLiteral("other"), QStringLiteral("w"));
        QCOMPARE(kv().text(hostile), std::optional<QString>(QStringLiteral("v")));
        QCOMPARE(kv().keysWithPrefix(QStringLiteral("x'")), QStringList{hostile});
        kv().remove(hostile);
        QCOMPARE(kv().keysWithPrefix(QString()), QStringList{QStringLiteral("other")});
    }

    void dataOutlivesReopeningTheFile()
    {
        kv().setText(QStringLiteral("user_token"), QStringLiteral("abc"));
        kv().setList(QStringLiteral("chat_hidden_7_c"), {QStringLiteral("m1"), QStringLiteral("m2")});
        _temp->reopen();
        QCOMPARE(kv().text(QStringLiteral("user_token")), std::optional<QString>(QStringLiteral("abc")));
        QCOMPARE(kv().list(QStringLiteral("chat_hidden_7_c")),
            std::optional<QStringList>(QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
    }

    void fileIsInWalMode()
    {
        kv().setText(QStringLiteral("k"), QStringLiteral("v"));
        {
            // The inner block destroys the query and the connection handle before removeDatabase()
            // runs, because Qt expects no open use of a connection that is being removed. WAL mode
            // is recorded in the database file, so this second connection reports it without
            // setting it.
            QSqlDatabase probe
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            probe.setDatabaseName(_temp->path());
            QVERIFY(probe.open());
            QSqlQuery q(probe);
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    }

    void twoStoresUseSeparateConnections()
    {
        QTemporaryDir other;
        // Declared after the folder, so it is destroyed first and lets go of its file before the
        // folder is deleted.
        KeyValueStore second(other.filePath(QStringLiteral("tavro.db")));
        second.setText(QStringLiteral("k"), QStringLiteral("second"));
        kv().setText(QStringLiteral("k"), QStringLiteral("first"));
        QCOMPARE(second.text(QStringLiteral("k")), std::optional<QString>(QStringLiteral("second")));
        QCOMPARE(kv().text(QStringLiteral("k")), std::optional<QString>(QStringLiteral("first")));
    }

    void unopenableFileFailsLoudly()
    {
        QTemporaryDir dir;
        // SQLite can create a missing file but not missing folders, so opening fails here. The
        // constructor does not throw; isOpen() reports the failure, and reads, writes and scans
        // throw.
        KeyValueStore broken(dir.filePath(QStringLiteral("no/such/folder/tavro.db")));
        QVERIFY(!broken.isOpen());
        QVERIFY_THROWS_EXCEPTION(KeyValueStoreError, broken.text(QStringLiteral("k")));
        QVERIFY_THROWS_EXCEPTION(
            KeyValueStoreError, broken.setText(QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY_THROWS_EXCEPTION(KeyValueStoreError, broken.keysWithPrefix(QStringLiteral("k")));
    }

    // Compares addresses, not contents: code that reaches for the process-wide store works on this
    // test's temporary database.
    void processWideInstanceIsReplaceable() { QCOMPARE(&KeyValueStore::instance(), &kv()); }
};

QTEST_GUILESS_MAIN(TstKeyValueStore)
#include "tst_key_value_store.moc"
