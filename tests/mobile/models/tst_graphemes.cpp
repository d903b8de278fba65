/*
 * Checks the helpers that measure text in characters as a reader sees them, not in UTF-16 code
 * units. The fit() rows give a text and a caret after an edit and expect the text cut to 20
 * characters with the caret moved to match. Carets are code unit positions, so an emoji or a flag
 * moves them by more than one. What goes over the limit is taken from just before the caret first,
 * and from the end only when nothing before the caret can go.
 */
#include "mobile/models/graphemes.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using graphemes::Fitted;

namespace {
// Four emoji of two code units each, held together by three joiners: 4 * 2 + 3 = 11.
const QString kFamily = u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_s; // 11 code units
const QString kFlag = u"\U0001F1E8\U0001F1F3"_s; // 4 code units
const QString kAccented = u"e\u0301"_s; // a letter and its combining accent
} // namespace

// The one limit of every text field: it runs on the whole text after an edit (typing, pasting) and
// must keep characters whole and the caret next to what the user just typed.
class TstGraphemes : public QObject {
    Q_OBJECT
private slots:
    void fit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("outCaret");
        const QString a10(10, u'A');
        const QString b10(10, u'B');
        const QString a20(20, u'A');
        QTest::newRow("within the limit") << a10 + kFamily << 21 << a10 + kFamily << 21;
        QTest::newRow("typed at the end") << a20 + u"xy"_s << 22 << a20 << 20;
        // 22 characters are two too many; the two just before caret 12 go, the B run stays and the
        // caret drops to 10.
        QTest::newRow("typed in the middle keeps the text after the caret")
            << a10 + u"xy"_s + b10 << 12 << a10 + b10 << 10;
        QTest::newRow("family emoji as the twentieth character stays whole")
            << QString(19, u'A') + kFamily << 30 << QString(19, u'A') + kFamily << 30;
        // 5 + 1 + 15 makes 21 characters. Dropping the family removes all 11 of its units, so the
        // caret goes from 16 to 5.
        QTest::newRow("family emoji beyond the limit goes whole")
            << u"AAAAA"_s + kFamily + QString(15, u'B') << 16 << u"AAAAA"_s + QString(15, u'B') << 5;
        QTest::newRow("flags count one each") << kFlag.repeated(20) + kFlag << 84 << kFlag.repeated(20) << 80;
        // 21 code units but only 20 characters, so nothing is cut.
        QTest::newRow("an accent typed onto the twentieth letter joins it")
            << QString(19, u'A') + kAccented << 21 << QString(19, u'A') + kAccented << 21;
        QTest::newRow("an accented letter past the limit goes with its accent")
            << a20 + kAccented << 22 << a20 << 20;
        QTest::newRow("CJK pasted past the limit") << QString(15, u'群') + QString(8, u'聊') << 23
                                                   << QString(15, u'群') + QString(5, u'聊') << 20;
        // 23 units hold 21 characters; one emoji goes with both its halves, leaving 19 + 2 = 21
        // units.
        QTest::newRow("an emoji pasted after 19 letters: the pair is never split")
            << QString(19, u'A') + u"😀😀"_s << 23 << QString(19, u'A') + u"😀"_s << 21;
        // Caret 21 lies between the two halves of the emoji.
        QTest::newRow("caret inside a pair counts the pair as typed")
            << a20 + u"😀"_s << 21 << a20 << 20;
        // With the caret at 0 there is nothing before it to drop, so the last two letters go.
        QTest::newRow("more after the caret than fits: the end goes")
            << QString(22, u'C') << 0 << QString(20, u'C') << 0;
    }
    void fit()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, out);
        QFETCH(int, outCaret);
        QCOMPARE(graphemes::fit(text, caret, 20), (Fitted{out, outCaret}));
    }

    void count_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("31 letters and an emoji") << QString(31, u'a') + u"😀"_s << 32;
        QTest::newRow("16 emoji are 16, not 32") << u"😀"_s.repeated(16) << 16;
        // Eleven, four and two code units count as one character each.
        QTest::newRow("family, flag, accented letter") << kFamily + kFlag + kAccented << 3;
        QTest::newRow("CJK") << u"我的群昵称"_s << 5;
    }
    void count()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(graphemes::count(text), count);
    }

    void firstCharacter()
    {
        QCOMPARE(graphemes::first(kFamily + u"x"_s), kFamily);
        QCOMPARE(graphemes::first(kAccented + u"x"_s), kAccented);
        QCOMPARE(graphemes::first(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TstGraphemes)
#include "tst_graphemes.moc"
