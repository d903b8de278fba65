/*
 * Pins the emoji table by its content: one slot checks the category names, sizes and end entries,
 * the other flattens everything through all() and checks uniqueness and how each entry is encoded.
 * The two are tied by their totals, 87 + 20 + 18 + 25 = 150, so adding or removing an emoji means
 * changing a category size and both totals.
 */
#include "mobile/core/constants/emoji_data.h"

#include <QSet>
#include <QTest>

class TstEmojiData : public QObject {
    Q_OBJECT

private slots:
    void categories()
    {
        const auto &table = EmojiData::categories();
        QCOMPARE(EmojiData::categoryNames(),
            (QStringList{QStringLiteral("表情"), QStringLiteral("手势"), QStringLiteral("爱心"),
                QStringLiteral("物品")}));
        QCOMPARE(table[0].emojis.size(), 87);
        QCOMPARE(table[1].emojis.size(), 20);
        QCOMPARE(table[2].emojis.size(), 18);
        QCOMPARE(table[3].emojis.size(), 25);
        QStringList firsts;
        for (const auto &c : table)
            firsts << c.emojis.first();
        QCOMPARE(firsts,
            (QStringList{
                QStringLiteral("😀"), QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("🎉")}));
        QCOMPARE(table[0].emojis.last(), QStringLiteral("🤓"));
        QCOMPARE(table[3].emojis.last(), QStringLiteral("🐱"));
    }

    // Exactly five entries carry the emoji variation selector; every other one is one code point.
    void codePoints()
    {
        const QStringList all = EmojiData::all();
        QCOMPARE(all.size(), 150);
        // A set drops duplicates, so this matches the list size only while no emoji appears twice,
        // even across categories.
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 150);
        QStringList withSelector;
        for (const QString &e : all) {
            // Code points are counted, not UTF-16 units: "😀" and a heart with its selector both
            // have a QString size of 2.
            const QList<uint> cps = e.toUcs4();
            if (cps.size() == 2) {
                QCOMPARE(cps[1], 0xFE0Fu);
                withSelector << e;
            } else {
                QVERIFY2(cps.size() == 1, qPrintable(e));
            }
        }
        QCOMPARE(withSelector,
            (QStringList{QStringLiteral("\u2639\uFE0F"), QStringLiteral("\u270C\uFE0F"),
                QStringLiteral("\u2764\uFE0F"), QStringLiteral("\u2763\uFE0F"),
                QStringLiteral("\u2600\uFE0F")}));
        QVERIFY(EmojiData::contains(QStringLiteral("🐶")));
        QVERIFY(!EmojiData::contains(QStringLiteral("\u2764"))); // the bare heart is not an entry
        QCOMPARE(EmojiData::emojisAt(1).size(), 20);
        // The valid indexes are 0 to 3, so 4 is the first one past the end.
        QVERIFY(EmojiData::emojisAt(4).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstEmojiData)
#include "tst_emoji_data.moc"
