#include "mobile/models/graphemes.h"

#include <QTextBoundaryFinder>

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

} // namespace graphemes
