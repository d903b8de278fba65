#include "mobile/widgets/line_height.h"

#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

LineHeight::LineHeight(QObject *parent)
    : QObject(parent)
{
}

void LineHeight::setDocument(QQuickTextDocument *document)
{
    if (_document == document)
        return;
    disconnect(_connection);
    _document = document;
    if (_document && _document->textDocument())
        _connection
            = connect(_document->textDocument(), &QTextDocument::contentsChanged, this, &LineHeight::_apply);
    _apply();
    emit changed();
}

void LineHeight::setFactor(qreal factor)
{
    if (qFuzzyCompare(_factor, factor))
        return;
    _factor = factor;
    _apply();
    emit changed();
}

void LineHeight::_apply()
{
    // Merging the format changes the document again.
    if (_applying || !_document || !_document->textDocument())
        return;
    QTextDocument *document = _document->textDocument();
    const qreal height = _factor * 100;
    // New lines take the format of the line they were split from, so in an edited text this is rare.
    // Merging again when nothing needs it would put a format step onto the undo stack after every
    // undo, and an undo would never get past it.
    bool done = true;
    for (QTextBlock block = document->begin(); done && block.isValid(); block = block.next()) {
        const QTextBlockFormat shown = block.blockFormat();
        done = shown.lineHeightType() == QTextBlockFormat::ProportionalHeight
            && qFuzzyCompare(shown.lineHeight(), height);
    }
    if (done)
        return;
    const QScopedValueRollback guard(_applying, true);
    // With nothing to undo yet (a fresh field), the format is no step the user could undo.
    const bool fresh
        = document->isUndoRedoEnabled() && !document->isUndoAvailable() && !document->isRedoAvailable();
    if (fresh)
        document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(height, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    if (fresh)
        document->setUndoRedoEnabled(true);
}
