#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqml.h>

// A proportional line height for a TextEdit's text, which Qt 6.4 gives only to Text. Kept on every
// change of the document, since setting the text replaces its blocks.
class LineHeight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The edit's `textDocument`.
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY changed)
    // 1.5 gives lines one and a half times the font's own height.
    Q_PROPERTY(qreal factor READ factor WRITE setFactor NOTIFY changed)

public:
    explicit LineHeight(QObject *parent = nullptr);

    QQuickTextDocument *document() const { return _document; }
    void setDocument(QQuickTextDocument *document);
    qreal factor() const { return _factor; }
    void setFactor(qreal factor);

signals:
    void changed();

private:
    void _apply();

    QPointer<QQuickTextDocument> _document;
    QMetaObject::Connection _connection;
    qreal _factor = 1.0;
    bool _applying = false;
};
