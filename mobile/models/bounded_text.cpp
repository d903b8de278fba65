#include "mobile/models/bounded_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {
// Longer than any grapheme that occurs in practice (a family emoji is about a dozen units).
constexpr qsizetype kCutWindow = 64;
} // namespace

QString boundedText(const QString &text, qsizetype limit)
{
    limit = std::max<qsizetype>(0, limit);
    if (text.size() <= limit)
        return text;
    // Only the neighbourhood of the cut is segmented: segmenting a text of megabytes would cost what
    // the cut is meant to save.
    const qsizetype from = std::max<qsizetype>(0, limit - kCutWindow);
    const qsizetype to = std::min(text.size(), limit + kCutWindow);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    finder.setPosition(limit - from);
    qsizetype cut = limit;
    if (!finder.isAtBoundary()) {
        const qsizetype previous = finder.toPreviousBoundary();
        // A boundary at the window's own start is not a real one unless the window starts the text.
        if (previous > 0 || from == 0)
            cut = from + std::max<qsizetype>(0, previous);
    }
    // Whatever the segmentation says, the halves of a surrogate pair stay together.
    if (cut > 0 && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}
