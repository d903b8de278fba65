#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

// One flowing text of differently styled pieces (a name in bold, then plain words), for a Text item
// with `textFormat: Text.RichText`. Every piece is escaped, so no text from outside is ever read as
// markup: a name like "<img src=...>" shows as those characters and loads nothing. Blanks and line
// breaks stand as typed.
namespace textruns {

struct Run {
    QString text;
    // Invalid: the Text item's own colour.
    QColor color;
    // CSS weight (400 normal, 500 medium, 600 semi-bold); 0: the Text item's own.
    int weight = 0;
};

QString richText(const QList<Run> &runs);

} // namespace textruns

// `TextRuns.richText([{ text: name, color: AppTheme.primary, weight: 600 }, { text: "：" + content }])`.
class TextRunsQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TextRuns)
    QML_SINGLETON

public:
    using QObject::QObject;

    // Each entry a map of text and the optional color and weight.
    Q_INVOKABLE QString richText(const QVariantList &runs) const;
};
