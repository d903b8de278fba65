#include "mobile/models/money.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace money {

namespace {

constexpr qint64 kMaxFen = std::numeric_limits<qint64>::max();
constexpr qint64 kMinFen = -kMaxFen;

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? kMaxFen : kMinFen;
    return r;
}

} // namespace

qint64 toFen(double yuan)
{
    if (std::isnan(yuan))
        return 0;
    // Beyond about 9e16 yuan the fen no longer fit; no real amount comes near.
    if (std::fabs(yuan) >= 9.0e16)
        return yuan > 0 ? kMaxFen : kMinFen;
    // The shortest text that reads back as the same double is the decimal the sender meant.
    const QString text = QString::number(std::fabs(yuan), 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    qint64 fen = whole.toLongLong() * 100;
    const QString cents = frac.left(2).leftJustified(2, QLatin1Char('0'));
    fen += cents.toLongLong();
    if (frac.size() > 2 && frac.at(2) >= QLatin1Char('5'))
        fen += 1;
    return yuan < 0 ? -fen : fen;
}

double fromFen(qint64 fen)
{
    return static_cast<double>(fen) / 100.0;
}

QString format(double yuan)
{
    if (!std::isfinite(yuan))
        return QStringLiteral("0.00");
    // The shortest text that reads back as the same double, rounded to two decimals on its digits:
    // halves away from zero, as toFen does, and with no bound on the whole part.
    const QString text = QString::number(std::fabs(yuan), 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    QString digits = (dot < 0 ? text : text.left(dot)) + frac.left(2).leftJustified(2, QLatin1Char('0'));
    if (frac.size() > 2 && frac.at(2) >= QLatin1Char('5')) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == QLatin1Char('9'); --i)
            digits[i] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    QString out = yuan < 0 && !zero ? QStringLiteral("-") : QString();
    out += digits.left(digits.size() - 2);
    out += QLatin1Char('.');
    out += digits.right(2);
    return out;
}

bool isExact(double yuan)
{
    const qint64 fen = toFen(yuan);
    return fen <= kMaxExactFen && fen >= -kMaxExactFen;
}

int compare(double a, double b)
{
    const qint64 fa = toFen(a);
    const qint64 fb = toFen(b);
    return fa < fb ? -1 : (fa > fb ? 1 : 0);
}

qint64 sumFen(const QList<double> &yuan)
{
    qint64 total = 0;
    for (double y : yuan)
        total = saturatingAdd(total, toFen(y));
    return total;
}

} // namespace money
