/*
 * Filters the text of a number field after an edit and works out where the caret belongs in what
 * remains. Two filters drop unwanted characters wherever they stand; the third cuts the text at
 * the first character that does not fit.
 */
#include "wallet_input.h"

#include <algorithm>

namespace walletinput {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The new caret is the number of kept characters before the old one: digits only, "1a2b" with the
// caret at 3 gives "12" and caret 2.
template <typename Keep> Edit keepOnly(const QString &text, qsizetype caret, Keep keep)
{
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    Edit out;
    out.text.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!keep(text.at(i)))
            continue;
        out.text.append(text.at(i));
        if (i < caret)
            ++out.caret;
    }
    return out;
}

} // namespace

Edit keepAmountCharacters(const QString &text, qsizetype caret)
{
    return keepOnly(text, caret, [](QChar c) { return isAsciiDigit(c) || c == QLatin1Char('.'); });
}

Edit keepDigits(const QString &text, qsizetype caret)
{
    return keepOnly(text, caret, isAsciiDigit);
}

Edit keepLeadingAmount(const QString &text, qsizetype caret)
{
    qsizetype end = 0;
    while (end < text.size() && isAsciiDigit(text.at(end)))
        ++end;
    // A point counts only after a digit, and "12." is kept as it is so that decimals can still be
    // typed.
    if (end > 0 && end < text.size() && text.at(end) == QLatin1Char('.')) {
        ++end;
        for (int decimals = 0; decimals < 2 && end < text.size() && isAsciiDigit(text.at(end)); ++decimals)
            ++end;
    }
    return Edit{text.left(end), std::clamp<qsizetype>(caret, 0, end)};
}

} // namespace walletinput
