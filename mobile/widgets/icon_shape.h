#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqml.h>

// A monochrome icon on the 24-unit grid, filled from its outline in any colour. Painted in C++ once
// per size and colour: the window shows dozens of these at start-up, and a script canvas each, with
// its own copy of the outline table, cost the first frame more than the rest of the rail.
class IconShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The icon's name; an unknown name draws nothing.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit IconShape(QQuickItem *parent = nullptr);

    QString name() const { return _name; }
    void setName(const QString &name);
    QColor color() const { return _color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

    // Whether `name` has an outline.
    static bool knows(const QString &name);
    // The outline of `name` on the 24-unit grid (empty for an unknown name), read once per name.
    static QPainterPath outline(const QString &name);
    // An outline in the path-data notation the icons are written in (M, L, H, V, C, S and Z, absolute
    // and relative); what cannot be read ends the path where it stands.
    static QPainterPath parsePathData(QStringView data);

signals:
    void nameChanged();
    void colorChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QString _name;
    QPainterPath _path;
    QColor _color = Qt::black;
};
