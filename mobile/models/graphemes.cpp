#include "mobile/models/graphemes.h"

#include <QTextBoundaryFinder>

namespace graphemes {

QList<qsizetype> ends(const QString &text)
{
    QList<qsizetype> out;
    if (text.isEmpty())
        return out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        out.append(at);
    return out;
}

qsizetype count(const QString &text)
{
    return ends(text).size();
}

} // namespace graphemes
