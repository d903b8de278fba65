// How text bubbles read: the spacing of their lines and the contrast of a quote inside them, in both
// looks.
#include "view_harness.h"

#include <QColor>
#include <QtTest>
#include <cmath>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::StringLiterals;

namespace {

// `top` drawn over the opaque `below`.
QColor over(const QColor &top, const QColor &below)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
        top.blueF() * a + below.blueF() * (1 - a));
}

qreal luminance(const QColor &c)
{
    const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two opaque colours, 1 (none) to 21.
qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class TstBubbleLooks : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlWindow> w;

    bool show(bool dark, const QByteArray &props)
    {
        w = std::make_unique<QmlWindow>();
        // The binding gives the theme back when the window goes.
        return w->load(viewHarness(QByteArray("Binding { target: AppTheme; property: \"isDark\"; value: ")
            + (dark ? "true" : "false") + " }\nMessageBubble { width: 800; screenWidth: 640; " + props + " }"));
    }

private slots:
    void cleanup() { w.reset(); }

    void linesAreSpacedAsText()
    {
        QVERIFY(show(false, R"(content: "第一行\n第二行\n第三行")"));
        QQuickItem *text = w->item(u"messageText"_s);
        QVERIFY(text);
        QCOMPARE(text->property("lineCount").toInt(), 3);
        const qreal perLine = text->height() / 3;
        // 1.35 times the 16 px font, not the font's own spacing multiplied again.
        QVERIFY2(perLine >= 20 && perLine <= 24, qPrintable(QString::number(perLine)));
    }

    void quoteInOwnBubbleIsReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void quoteInOwnBubbleIsReadable()
    {
        QFETCH(bool, dark);
        QVERIFY(show(dark, R"(outgoing: true; content: "好的"; replyLabel: "明天早上九点在公司门口集合")"));
        QQuickItem *box = w->item(u"bubbleBox"_s);
        QQuickItem *strip = w->item(u"replyStrip"_s);
        QQuickItem *label = w->item(u"replyLabel"_s);
        QVERIFY(box && strip && label);
        const QColor bubble = box->property("color").value<QColor>();
        const QColor behind = over(strip->property("color").value<QColor>(), bubble);
        const QColor ink = over(label->property("color").value<QColor>(), behind);
        const qreal ratio = contrast(ink, behind);
        // Small text: at least the usual 4.5 : 1.
        QVERIFY2(ratio >= 4.5, qPrintable(u"contrast %1 on %2"_s.arg(ratio).arg(bubble.name())));
    }
};

QTEST_MAIN(TstBubbleLooks)
#include "tst_bubble_looks.moc"
