#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Amounts travel and are kept as doubles in yuan, as the server sends them. Binary fractions cannot
// hold most cent values exactly (0.1 + 0.2 is not 0.3), so every comparison and sum the client makes
// goes through whole fen.
namespace money {

// Nearest fen, halves away from zero, taken from the shortest decimal form of the double so that an
// amount written as 1.005 rounds like 1.005 and not like its binary neighbour 1.00499999...
// Not-a-number gives 0; amounts beyond the integer range saturate.
qint64 toFen(double yuan);
double fromFen(qint64 fen);

// Two decimals, a "-" for negative amounts, no currency sign and no grouping. Worked from the decimal
// form of the double itself, so a figure of any size shows as what it is and never as a clamped one.
QString format(double yuan);

// 2^53: up to here every whole number of fen is a double of its own, so an amount of at most this
// many fen travels and reads back as exactly what was typed.
constexpr qint64 kMaxExactFen = qint64(1) << 53;
// The amount, rounded to fen, lies within that range.
bool isExact(double yuan);
// What an amount the user typed must be to be sent: above 0 once rounded to fen, and exact.
inline bool isSendable(double yuan)
{
    return isExact(yuan) && toFen(yuan) > 0;
}

// -1, 0 or 1 as a is below, equal to or above b, compared in fen.
int compare(double a, double b);
inline bool equal(double a, double b)
{
    return compare(a, b) == 0;
}
inline bool less(double a, double b)
{
    return compare(a, b) < 0;
}
inline bool greater(double a, double b)
{
    return compare(a, b) > 0;
}
// Above 0 once rounded to fen: an amount below half a fen is no amount.
inline bool isPositive(double yuan)
{
    return toFen(yuan) > 0;
}

// Sums in fen, so that many small parts add up to their exact total.
qint64 sumFen(const QList<double> &yuan);
inline double sum(const QList<double> &yuan)
{
    return fromFen(sumFen(yuan));
}

} // namespace money
