#include "wallet_input.h"

#include "mobile/models/graphemes.h"

#include <algorithm>

namespace walletinput {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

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
    if (end > 0 && end < text.size() && text.at(end) == QLatin1Char('.')) {
        ++end;
        for (int decimals = 0; decimals < 2 && end < text.size() && isAsciiDigit(text.at(end)); ++decimals)
            ++end;
    }
    return Edit{text.left(end), std::clamp<qsizetype>(caret, 0, end)};
}

Edit limitCharacters(const QString &text, qsizetype caret, qsizetype limit)
{
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    limit = std::max<qsizetype>(limit, 0);
    const QList<qsizetype> ends = graphemes::ends(text);
    const qsizetype count = ends.size();
    if (count <= limit)
        return Edit{text, caret};
    const auto startOf = [&ends](qsizetype index) { return index == 0 ? qsizetype(0) : ends.at(index - 1); };
    // The characters that start before the caret; one that the caret splits counts as before it.
    qsizetype before = 0;
    while (before < count && startOf(before) < caret)
        ++before;
    const qsizetype surplus = count - limit;
    const qsizetype taken = std::min(surplus, before);
    const qsizetype from = startOf(before - taken);
    Edit out{text.left(from) + text.mid(startOf(before)), from};
    if (taken < surplus) {
        // More stands after the caret than fits: only the end of the text can go.
        const QList<qsizetype> kept = graphemes::ends(out.text);
        out.text.truncate(limit == 0 ? 0 : kept.at(limit - 1));
        out.caret = std::min(out.caret, out.text.size());
    }
    return out;
}

} // namespace walletinput
