#include "mobile/widgets/icon_shape.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

// The icons' outlines as drawn: the path-data reader and the painted result.
class TstIconShape : public QObject {
    Q_OBJECT

    // "M x y", "L x y", "C x y" for each element, the way a reader of the table would write it.
    static QString describe(const QPainterPath &path)
    {
        QStringList parts;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            const char *kind = e.isMoveTo() ? "M" : e.isLineTo() ? "L" : "C";
            parts << QStringLiteral("%1 %2 %3").arg(QLatin1String(kind)).arg(e.x).arg(e.y);
        }
        return parts.join(QLatin1Char(';'));
    }

private slots:
    void readsPathData_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("elements");
        QTest::newRow("absolute, closed") << "M1 2L3 4H5V6Z" << "M 1 2;L 3 4;L 5 4;L 5 6;L 1 2";
        // Pairs after a move's first are lines; a command letter repeats over its following groups.
        QTest::newRow("relative, implicit lines") << "m1 1 2 0 0 2z" << "M 1 1;L 3 1;L 3 3;L 1 1";
        QTest::newRow("relative h and v repeat") << "M2 2h1 1v-1" << "M 2 2;L 3 2;L 4 2;L 4 1";
        // The compact notation of the outlines: a sign or a second point starts the next number.
        QTest::newRow("compact numbers") << "M.5.5l1-1" << "M 0.5 0.5;L 1.5 -0.5";
        QTest::newRow("exponent") << "M1e1 2" << "M 10 2";
        // After Z the next relative command starts from the subpath's start.
        QTest::newRow("relative after close") << "M4 4l2 0zl0 3" << "M 4 4;L 6 4;L 4 4;M 4 4;L 4 7";
        QTest::newRow("cubic relative")
            << "M0 0c1 0 2 1 2 2" << "M 0 0;C 1 0;C 2 1;C 2 2";
        // A smooth cubic mirrors the last control point about the current point.
        QTest::newRow("smooth cubic")
            << "M0 0C0 1 1 2 2 2s2-1 2-2" << "M 0 0;C 0 1;C 1 2;C 2 2;C 3 2;C 4 1;C 4 0";
        QTest::newRow("smooth cubic without one before") << "M0 0S1 1 2 0" << "M 0 0;C 0 0;C 1 1;C 2 0";
        // What cannot be read ends the path where it stands.
        QTest::newRow("missing number") << "M0 0L5" << "M 0 0";
        QTest::newRow("unknown command") << "M0 0L1 1Q2 2 3 3" << "M 0 0;L 1 1";
        QTest::newRow("garbage") << "#!" << "";
    }
    void readsPathData()
    {
        QFETCH(QString, data);
        QFETCH(QString, elements);
        const QPainterPath path = IconShape::parsePathData(data);
        if (elements.isEmpty())
            QVERIFY(path.isEmpty());
        else
            QCOMPARE(describe(path), elements);
    }

    // The outline fills the item at any size in its colour; an unknown name paints nothing.
    void paintsTheOutline_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("24") << "remove" << 24 << true;
        QTest::newRow("48, scaled") << "remove" << 48 << true;
        QTest::newRow("unknown") << "no_such_icon" << 24 << false;
    }
    void paintsTheOutline()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(bool, drawn);
        IconShape icon;
        icon.setName(name);
        icon.setColor(QColor(0xE5, 0x39, 0x35));
        icon.setSize(QSizeF(size, size));
        QCOMPARE(IconShape::knows(name), drawn);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            icon.paint(&painter);
        }
        // "remove" is the bar from (5, 11) to (19, 13) on the 24-unit grid.
        const qreal unit = size / 24.0;
        const QColor middle = image.pixelColor(int(12 * unit), int(12 * unit));
        const QColor above = image.pixelColor(int(12 * unit), int(8 * unit));
        const QColor left = image.pixelColor(int(2 * unit), int(12 * unit));
        QCOMPARE(middle, drawn ? QColor(0xE5, 0x39, 0x35) : QColor(Qt::transparent));
        QCOMPARE(above.alpha(), 0);
        QCOMPARE(left.alpha(), 0);
    }
};

QTEST_MAIN(TstIconShape)
#include "tst_icon_shape.moc"
