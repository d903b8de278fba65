#pragma once

#include <QList>
#include <QString>

// User-perceived characters (extended grapheme clusters): a family emoji joined by zero-width
// joiners, a flag made of two regional indicators, or a letter with its combining marks is one
// character, although it is several code units.
namespace graphemes {

qsizetype count(const QString &text);

// The offsets in code units where each character ends, in order; the last one is the text's size.
QList<qsizetype> ends(const QString &text);

// The first character of the text; "" for an empty text.
QString first(const QString &text);

} // namespace graphemes
