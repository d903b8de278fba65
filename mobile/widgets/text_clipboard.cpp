/*
 * Reads and writes the application clipboard as plain text; without a clipboard, writing does
 * nothing and reading gives an empty string.
 */
#include "mobile/widgets/text_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void TextClipboard::setText(const QString &text) const
{
    if (QClipboard *c = QGuiApplication::clipboard())
        c->setText(text);
}

QString TextClipboard::text() const
{
    const QClipboard *c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
}
