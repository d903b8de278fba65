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

// A text after an edit, held to a limit, and where the caret goes.
struct Fitted {
    QString text;
    qsizetype caret = 0;
    bool operator==(const Fitted &) const = default;
};

// Keeps at most `limit` characters of an edited text; every field limit goes through it, so no
// character is ever split and no half of a surrogate pair can reach the wire. The surplus is taken
// from what stands just before the caret, which is what was just typed or pasted, so the text after
// the caret is never lost.
Fitted fit(const QString &text, qsizetype caret, qsizetype limit);

} // namespace graphemes
