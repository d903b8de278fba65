/*
 * Builds initials by splitting a name at white space and taking whole graphemes, not code units,
 * from the outer words.
 */
#include "mobile/models/initials.h"

#include "mobile/models/graphemes.h"

#include <QStringList>

namespace {

// Splits at runs of white space with the same notion of "space" as QString::trimmed.
QStringList words(const QString &text)
{
    QStringList out;
    // Index where the current word began, or -1 between words, so repeated spaces yield no empty
    // words.
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            if (start >= 0)
                out.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    if (start >= 0)
        out.append(text.mid(start));
    return out;
}

} // namespace

QString initialsOf(const QString &name)
{
    const QStringList parts = words(name.trimmed());
    if (parts.isEmpty())
        return QStringLiteral("?");
    QString result = graphemes::first(parts.first());
    if (parts.size() >= 2)
        result += graphemes::first(parts.last());
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return result.toUpper();
}
