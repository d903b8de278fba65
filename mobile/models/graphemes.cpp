#include "mobile/models/graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace graphemes {

namespace {
// A regional indicator (U+1F1E6 to U+1F1FF) starts at `at`.
bool regionalIndicatorAt(const QString &text, qsizetype at)
{
    return at + 1 < text.size() && text.at(at).unicode() == 0xD83C && text.at(at + 1).unicode() >= 0xDDE6
        && text.at(at + 1).unicode() <= 0xDDFF;
}
} // namespace

QList<qsizetype> ends(const QString &text)
{
    QList<qsizetype> out;
    if (text.isEmpty())
        return out;
    std::vector<char> boundary(std::size_t(text.size()) + 1, 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        boundary[std::size_t(at)] = 1;
    // Regional indicators pair up from the start of their run, two to a flag. Qt 6.4 loses count of
    // them after an emoji sequence and splits such a flag in two, so inside a run the pairing is
    // decided here.
    for (qsizetype i = 0; i < text.size();) {
        if (!regionalIndicatorAt(text, i)) {
            ++i;
            continue;
        }
        qsizetype k = 0;
        for (; regionalIndicatorAt(text, i); i += 2) {
            if (k > 0)
                boundary[std::size_t(i)] = k % 2 == 0 ? 1 : 0;
            ++k;
        }
    }
    for (qsizetype at = 1; at <= text.size(); ++at) {
        if (boundary[std::size_t(at)])
            out.append(at);
    }
    return out;
}

QString first(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : QString();
}

qsizetype count(const QString &text)
{
    return ends(text).size();
}

Fitted fit(const QString &text, qsizetype caret, qsizetype limit)
{
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    limit = std::max<qsizetype>(limit, 0);
    const QList<qsizetype> all = ends(text);
    const qsizetype total = all.size();
    if (total <= limit)
        return Fitted{text, caret};
    const auto startOf = [&all](qsizetype index) { return index == 0 ? qsizetype(0) : all.at(index - 1); };
    // The characters that start before the caret; one that the caret splits counts as before it.
    qsizetype before = 0;
    while (before < total && startOf(before) < caret)
        ++before;
    const qsizetype surplus = total - limit;
    const qsizetype taken = std::min(surplus, before);
    const qsizetype from = startOf(before - taken);
    Fitted out{text.left(from) + text.mid(startOf(before)), from};
    if (taken < surplus) {
        // More stands after the caret than fits: only the end of the text can go.
        const QList<qsizetype> kept = ends(out.text);
        out.text.truncate(limit == 0 ? 0 : kept.at(limit - 1));
        out.caret = std::min(out.caret, out.text.size());
    }
    return out;
}

} // namespace graphemes
