#include "mobile/widgets/line_height.h"

#include <QScopedValueRollback>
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
    const QScopedValueRollback guard(_applying, true);
    QTextCursor cursor(_document->textDocument());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(_factor * 100, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
}
