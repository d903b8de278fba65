#include "mobile/models/initials.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

// Splits at runs of white space with the same notion of "space" as QString::trimmed.
QStringList words(const QString &text)
{
    QStringList out;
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

// Emoji with modifiers, flags and combining marks are several code units but one character on screen.
QString firstGrapheme(const QString &word)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    if (end <= 0)
        return word.left(1);
    return word.left(end);
}

} // namespace

QString initialsOf(const QString &name)
{
    const QStringList parts = words(name.trimmed());
    if (parts.isEmpty())
        return QStringLiteral("?");
    QString result = firstGrapheme(parts.first());
    if (parts.size() >= 2)
        result += firstGrapheme(parts.last());
    return result.toUpper();
}
