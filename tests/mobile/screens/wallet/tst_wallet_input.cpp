/*
 * Runs the three text filters of the wallet's input fields over a table of edits, each row giving
 * text and caret before and after. The filter column picks the function that filters() calls, and
 * text and caret are compared together, so a misplaced caret fails a row even when the text is
 * right. Two of the filters drop unwanted characters wherever they stand, while the third cuts the
 * text at the first character that cannot continue an amount.
 */
#include "mobile/screens/wallet/wallet_input.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using walletinput::Edit;

// Each filter runs on the whole text after an edit (typing, pasting, deleting) and must leave the caret
// next to what the user just typed, not at the end.
class TstWalletInput : public QObject {
    Q_OBJECT
private slots:
    void filters_data()
    {
        QTest::addColumn<int>("filter"); // 0 amount characters, 1 digits, 2 leading amount
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("outCaret");

        QTest::newRow("amount: letter typed in the middle") << 0 << u"12a3"_s << 3 << u"123"_s << 2;
        // The caret moves back by the number of dropped characters before it: the sign and the
        // comma both stand before position 9, which gives 7.
        QTest::newRow("amount: pasted with sign and grouping")
            << 0 << u"¥1,000.50"_s << 9 << u"1000.50"_s << 7;
        QTest::newRow("amount: caret before the dropped part") << 0 << u"1-00"_s << 1 << u"100"_s << 1;
        QTest::newRow("amount: full-width digits are dropped") << 0 << u"１２3"_s << 3 << u"3"_s << 1;
        QTest::newRow("amount: points stay for the check") << 0 << u"1.2.3"_s << 5 << u"1.2.3"_s << 5;

        QTest::newRow("digits: card typed in groups") << 1 << u"6222 0212 "_s << 10 << u"62220212"_s << 8;
        QTest::newRow("digits: ideographic space") << 1 << u"6222\u30000212"_s << 5 << u"62220212"_s << 4;
        QTest::newRow("digits: point dropped") << 1 << u"1.5"_s << 2 << u"15"_s << 1;
        QTest::newRow("digits: full width") << 1 << u"５2"_s << 1 << u"2"_s << 0;
        QTest::newRow("digits: nothing left") << 1 << u"abc"_s << 2 << QString() << 0;

        QTest::newRow("leading: third decimal cut") << 2 << u"12.345"_s << 6 << u"12.34"_s << 5;
        QTest::newRow("leading: a point alone") << 2 << u"."_s << 1 << QString() << 0;
        QTest::newRow("leading: point then 5") << 2 << u".5"_s << 2 << QString() << 0;
        QTest::newRow("leading: typed in the middle keeps the caret")
            << 2 << u"125.34"_s << 3 << u"125.34"_s << 3;
        QTest::newRow("leading: trailing point kept") << 2 << u"12."_s << 3 << u"12."_s << 3;
        QTest::newRow("leading: second point ends it") << 2 << u"12..3"_s << 5 << u"12."_s << 3;
        // Nothing after the stop is picked up again: the 2 behind the letter is lost, and caret 2
        // falls back to 1, the end of what remains.
        QTest::newRow("leading: letter ends it") << 2 << u"1a2"_s << 2 << u"1"_s << 1;
        QTest::newRow("leading: full-width digit is no digit") << 2 << u"１2"_s << 2 << QString() << 0;
        // A caret past the end is clamped to the length of the result, here from 9 to 2.
        QTest::newRow("leading: caret out of range") << 2 << u"12"_s << 9 << u"12"_s << 2;
    }
    void filters()
    {
        QFETCH(int, filter);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, out);
        QFETCH(int, outCaret);
        const Edit e = filter == 0 ? walletinput::keepAmountCharacters(text, caret)
            : filter == 1          ? walletinput::keepDigits(text, caret)
                                   : walletinput::keepLeadingAmount(text, caret);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(e, (Edit{out, outCaret}));
    }
};

QTEST_GUILESS_MAIN(TstWalletInput)
#include "tst_wallet_input.moc"
