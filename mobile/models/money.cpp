#include "mobile/models/money.h"

#include <QLocale>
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
    const qint64 fen = toFen(yuan);
    const quint64 magnitude = fen < 0 ? static_cast<quint64>(-fen) : static_cast<quint64>(fen);
    QString out = fen < 0 ? QStringLiteral("-") : QString();
    out += QString::number(magnitude / 100);
    out += QLatin1Char('.');
    out += QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
    return out;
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
