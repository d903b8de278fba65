/*
 * Checks the arithmetic for amounts held as double yuan. Calculation and comparison go through
 * whole fen, a hundredth of a yuan, in a qint64, since sums of binary fractions such as 0.1 are
 * not exact. The tests fix the rounding in toFen first, then the text form, the comparisons, the
 * limit for sending and the sums, which all have to agree with that rounding. Values outside the
 * range are clamped in fen but still shown in full as text.
 */
#include "mobile/models/money.h"

#include <QtTest>
#include <limits>

class TstMoney : public QObject {
    Q_OBJECT
private slots:
    // Halves are rounded away from zero, judged by the decimal figure a person would write and not
    // by the slightly different binary value.
    void toFen_data()
    {
        QTest::addColumn<double>("yuan");
        QTest::addColumn<qint64>("fen");
        QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << qint64(30);
        QTest::newRow("half a fen rounds up") << 0.005 << qint64(1);
        QTest::newRow("just under half a fen") << 0.0049 << qint64(0);
        // In binary 1.005 * 100 is 100.49999999999999, so plain rounding would give 100 fen where
        // 101 is expected.
        QTest::newRow("1.005 is below its decimal in binary") << 1.005 << qint64(101);
        QTest::newRow("2.675 is below its decimal in binary") << 2.675 << qint64(268);
        QTest::newRow("0.285") << 0.285 << qint64(29);
        QTest::newRow("negative half rounds away from zero") << -1.005 << qint64(-101);
        QTest::newRow("negative small") << -0.004 << qint64(0);
        // Here 19.99 * 100 is just below 1999, and a plain cast to an integer would lose a whole
        // fen.
        QTest::newRow("19.99 is not 1998.9999") << 19.99 << qint64(1999);
        QTest::newRow("whole") << 88.5 << qint64(8850);
        QTest::newRow("large") << 123456789.12 << qint64(12345678912);
        QTest::newRow("tiny") << 1e-7 << qint64(0);
        // Converting NaN or infinity to an integer is undefined in C++, so both need a fixed
        // answer before any cast.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
        QTest::newRow("infinity saturates")
            << std::numeric_limits<double>::infinity() << std::numeric_limits<qint64>::max();
    }
    void toFen()
    {
        QFETCH(double, yuan);
        QFETCH(qint64, fen);
        QCOMPARE(money::toFen(yuan), fen);
    }

    void format_data()
    {
        QTest::addColumn<double>("yuan");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.00");
        QTest::newRow("one decimal") << 88.5 << QStringLiteral("88.50");
        QTest::newRow("sum of tenths") << (0.1 + 0.2) << QStringLiteral("0.30");
        QTest::newRow("half fen edge") << 1.005 << QStringLiteral("1.01");
        QTest::newRow("cents below ten") << 3.07 << QStringLiteral("3.07");
        QTest::newRow("negative") << -3.2 << QStringLiteral("-3.20");
        // The amount rounds to 0 fen, so the sign must come from the rounded value, not from the
        // input.
        QTest::newRow("negative rounding to zero has no sign") << -0.001 << QStringLiteral("0.00");
        QTest::newRow("no grouping") << 1234567.891 << QStringLiteral("1234567.89");
        // Figures past the range of whole fen are shown as they are, never as a clamped number.
        QTest::newRow("balance past the fen range") << 9.3e18 << QStringLiteral("9300000000000000000.00");
        // This is -1e19 fen, beyond the roughly 9.2e18 that a qint64 can hold, so the text cannot
        // be made by way of toFen.
        QTest::newRow("negative past the fen range") << -1e17 << QStringLiteral("-100000000000000000.00");
        QTest::newRow("2^53 fen") << 90071992547409.92 << QStringLiteral("90071992547409.92");
        QTest::newRow("rounding carries through nines") << 99.995 << QStringLiteral("100.00");
        QTest::newRow("tiny") << 1e-7 << QStringLiteral("0.00");
    }
    void format()
    {
        QFETCH(double, yuan);
        QFETCH(QString, text);
        QCOMPARE(money::format(yuan), text);
    }

    void comparesInFen()
    {
        QVERIFY(0.1 + 0.2 != 0.3); // the reason for all this
        QVERIFY(money::equal(0.1 + 0.2, 0.3));
        QVERIFY(!money::greater(0.1 + 0.2, 0.3));
        // A balance equal to the amount passes a "not above the balance" test; one fen more does not.
        QVERIFY(!money::greater(100.0, 100.0));
        // Amounts one fen apart must differ: 10001 against 10000 fen.
        QVERIFY(money::greater(100.01, 100.0));
        QVERIFY(money::less(0.29, 0.3));
        QCOMPARE(money::compare(5.0, 4.99), 1);
        QCOMPARE(money::compare(-1.0, 0.0), -1);
    }

    void isPositive_data()
    {
        QTest::addColumn<double>("yuan");
        QTest::addColumn<bool>("positive");
        QTest::newRow("one fen") << 0.01 << true;
        // Positive means at least one fen after rounding: 0.005 rounds up to 1 fen and passes,
        // 0.004 rounds to 0 and does not.
        QTest::newRow("half fen") << 0.005 << true;
        QTest::newRow("below half fen") << 0.004 << false;
        QTest::newRow("zero") << 0.0 << false;
        QTest::newRow("negative") << -1.0 << false;
    }
    void isPositive()
    {
        QFETCH(double, yuan);
        QFETCH(bool, positive);
        QCOMPARE(money::isPositive(yuan), positive);
    }

    void sendable_data()
    {
        QTest::addColumn<double>("yuan");
        QTest::addColumn<bool>("sendable");
        QTest::newRow("one fen") << 0.01 << true;
        QTest::newRow("zero") << 0.0 << false;
        // The limit of 2^53 fen is itself allowed. Up to there a double holds each whole number
        // exactly. At this size neighbouring yuan values are 1/64 apart, yet .92 and .93 still
        // fall on different doubles.
        QTest::newRow("2^53 fen") << 90071992547409.92 << true;
        QTest::newRow("one fen past 2^53") << 90071992547409.93 << false;
        QTest::newRow("1e17") << 1e17 << false;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false;
    }
    void sendable()
    {
        QFETCH(double, yuan);
        QFETCH(bool, sendable);
        QCOMPARE(money::isSendable(yuan), sendable);
    }

    void sumsInFen()
    {
        // The parentheses make ten copies of 0.1; braces would make a list of the two values 10
        // and 0.1.
        const QList<double> tenths(10, 0.1);
        double naive = 0;
        for (double d : tenths)
            naive += d;
        QVERIFY(naive != 1.0);
        QCOMPARE(money::sumFen(tenths), qint64(100));
        // QCOMPARE compares doubles with a small tolerance, so the naive sum would pass here too.
        // The exact check is the integer one on sumFen.
        QCOMPARE(money::sum(tenths), 1.0);
        QCOMPARE(money::sumFen({0.33, 0.33, 0.34}), qint64(100));
        QCOMPARE(money::sumFen({}), qint64(0));
        QCOMPARE(money::fromFen(12345), 123.45);
    }

    void sumSaturatesInsteadOfWrapping()
    {
        const double huge = std::numeric_limits<double>::infinity();
        // Infinity already becomes the largest qint64, and adding the 100 fen of 1.0 would run
        // past it.
        QCOMPARE(money::sumFen({huge, 1.0}), std::numeric_limits<qint64>::max());
        // The lower bound is minus the maximum, not the qint64 minimum, so the range is symmetric
        // and a total can be negated without overflow.
        QCOMPARE(money::sumFen({-huge, -1.0}), -std::numeric_limits<qint64>::max());
    }
};

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
