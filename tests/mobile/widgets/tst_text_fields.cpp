#include "view_harness.h"

#include "support/commit_text.h"

#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::StringLiterals;

namespace {

const QString kFamily = u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_s;
const QString kAccented = u"e\u0301"_s;

// The one-line field and the field of several lines, each with a limit and a stored value set from
// outside as the editors prefill them.
QByteArray harness(int limit, const QString &stored)
{
    return viewHarness(QStringLiteral(R"QML(
        Column {
            width: 360
            spacing: 16
            FormField { objectName: "line"; width: parent.width; maxLength: %1; text: "%2" }
            LinesField { objectName: "lines"; width: parent.width; maxLength: %1; maxLines: 3; text: "%2" }
            LinesField { objectName: "free"; width: 200; maxLines: 3 }
        }
)QML")
                           .arg(limit)
                           .arg(stored)
                           .toUtf8());
}

// Past the toolkit's 32,767 UTF-16 units, with an emoji across that edge.
QString longText()
{
    return u"😀"_s.repeated(20000) + kFamily;
}

bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return true;
    }
    return false;
}

} // namespace

class TstTextFields : public QObject {
    Q_OBJECT

    QmlWindow w;

    // The text input inside a field: FormField's line or LinesField's area.
    QQuickItem *inputOf(const QString &field) const
    {
        QQuickItem *f = w.item(field);
        return f ? f->property(field == "line"_L1 ? "input" : "area").value<QQuickItem *>() : nullptr;
    }

private slots:
    // Typing and pasting are held to the limit in characters; a longer stored value is shown whole,
    // and an edit never makes it longer.
    void limit_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("pasted"); // inserted at the end as one edit
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("count");
        for (const QString &field : {u"line"_s, u"lines"_s}) {
            const auto row = [&field](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(field), name) << field; };
            row("31 letters and an emoji fill 32") << 32 << QString() << QString(31, u'a') + u"😀"_s
                                                   << QString(31, u'a') + u"😀"_s << 32;
            row("an emoji past the limit goes whole") << 32 << QString(32, u'a') << u"😀"_s
                                                      << QString(32, u'a') << 32;
            row("16 emoji are 16 characters") << 32 << QString() << u"😀"_s.repeated(16) << u"😀"_s.repeated(16) << 16;
            row("20 flowers kept whole") << 32 << u"🌸"_s.repeated(20) << QString() << u"🌸"_s.repeated(20) << 20;
            row("an accent joins the last letter") << 30 << QString(29, u'a') << kAccented
                                                   << QString(29, u'a') + kAccented << 30;
            row("a family emoji past the limit goes whole") << 30 << QString(29, u'a') << u"b"_s + kFamily
                                                            << QString(29, u'a') + u"b"_s << 30;
            row("CJK pasted past the limit") << 30 << QString(25, u'群') << QString(10, u'聊')
                                             << QString(25, u'群') + QString(5, u'聊') << 30;
            row("a stored value over the limit is shown whole") << 30 << QString(41, u'名') << QString()
                                                                 << QString(41, u'名') << 41;
            row("typing into it adds nothing") << 30 << QString(41, u'名') << u"x😀"_s << QString(41, u'名') << 41;
            row("1000 characters of emoji") << 1000 << QString() << u"😀"_s.repeated(1001) << u"😀"_s.repeated(1000)
                                            << 1000;
        }
    }
    void limit()
    {
        QFETCH(QString, field);
        QFETCH(int, limit);
        QFETCH(QString, stored);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(int, count);
        QVERIFY(w.load(harness(limit, stored)));
        QQuickItem *input = inputOf(field);
        QVERIFY(input);
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());
        if (!pasted.isEmpty()) {
            const int end = input->property("length").toInt();
            QVERIFY(QMetaObject::invokeMethod(input, "insert", Q_ARG(int, end), Q_ARG(QString, pasted)));
        }
        const QString text = w.item(field)->property("text").toString();
        QCOMPARE(text, shown);
        QVERIFY(!hasLoneSurrogate(text));
        QCOMPARE(w.item(field)->property("count").toInt(), count);
        if (field == "line"_L1)
            QCOMPARE(w.textOf(u"formFieldCounter"_s), u"%1/%2"_s.arg(count).arg(limit));
        // The caret stands after what was kept, never inside a character.
        const int caret = input->property("cursorPosition").toInt();
        QVERIFY2(caret == text.size() || !text.at(caret).isLowSurrogate(), qPrintable(QString::number(caret)));
    }

    // A key typed into a full field is dropped; a key typed after deleting one character is kept.
    void keysAtTheLimit()
    {
        QVERIFY(w.load(harness(4, u"😀😀😀😀"_s)));
        QQuickItem *input = inputOf(u"line"_s);
        input->forceActiveFocus();
        input->setProperty("cursorPosition", input->property("length"));
        w.key(Qt::Key_A);
        QCOMPARE(w.item(u"line"_s)->property("text").toString(), u"😀😀😀😀"_s);
        w.key(Qt::Key_Backspace);
        w.key(Qt::Key_A);
        QCOMPARE(w.item(u"line"_s)->property("text").toString(), u"😀😀😀a"_s);
    }

    // A one-line input without a limit of its own takes a text past Qt's 32,767 UTF-16 units whole:
    // pasted, or written in the page as the input is made (a stored value it is opened with).
    void longTextKeptWhole_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QString>("inputProperty"); // where the text input is, or empty for the item
        QTest::addColumn<bool>("written");
        for (const bool written : {false, true}) {
            const char *how = written ? "written" : "pasted";
            const QString text = written ? u"; text: \"%1\""_s.arg(longText()) : QString();
            QTest::addRow("line input, %s", how)
                << u"LineInput { objectName: \"field\"; width: 360%1 }"_s.arg(text) << QString() << written;
            QTest::addRow("form field, %s", how)
                << u"FormField { objectName: \"field\"; width: 360%1 }"_s.arg(text) << u"input"_s << written;
        }
        QTest::newRow("search field, pasted")
            << u"SearchField { objectName: \"field\"; width: 360 }"_s << QString() << false;
    }
    void longTextKeptWhole()
    {
        QFETCH(QString, qml);
        QFETCH(QString, inputProperty);
        QFETCH(bool, written);
        QVERIFY(w.load(viewHarness(qml.toUtf8())));
        QQuickItem *field = w.item(u"field"_s);
        QVERIFY(field);
        QQuickItem *input = inputProperty.isEmpty() ? field
                                                    : field->property(qPrintable(inputProperty)).value<QQuickItem *>();
        QVERIFY(input);
        if (!written) {
            input->forceActiveFocus();
            QTRY_VERIFY(input->hasActiveFocus());
            QVERIFY(QMetaObject::invokeMethod(input, "insert", Q_ARG(int, 0), Q_ARG(QString, longText())));
        }
        QCOMPARE(field->property("text").toString(), longText());
    }

    // Every one-line input of the pages is a LineInput (or a field made of one), so none falls back to
    // the toolkit's limit in UTF-16 units.
    void noBareTextField()
    {
        QStringList bare;
        for (const char *dir : {"desktop", "mobile"}) {
            QDirIterator it(QStringLiteral(TAVRO_SOURCE_DIR "/") + QLatin1String(dir), {u"*.qml"_s}, QDir::Files,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(u"/LineInput.qml"_s))
                    continue;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                static const QRegularExpression bareField(u"^\\s*(TextField|TextInput)\\s*\\{"_s,
                    QRegularExpression::MultilineOption);
                if (bareField.match(QString::fromUtf8(file.readAll())).hasMatch())
                    bare << path;
            }
        }
        QVERIFY2(bare.isEmpty(), qPrintable(bare.join(u", "_s)));
    }

    // "Up to three lines" is the field's height: every line typed is kept, the field stops growing at
    // three lines, and the caret stays inside it.
    void linesScrollInsideTheField()
    {
        QVERIFY(w.load(harness(0, QString())));
        QQuickItem *field = w.item(u"free"_s);
        QQuickItem *area = inputOf(u"free"_s);
        area->forceActiveFocus();
        QTRY_VERIFY(area->hasActiveFocus());
        const qreal oneLine = field->height();
        QString typed;
        for (int line = 1; line <= 7; ++line) {
            commitText(w.window(), u"line%1"_s.arg(line));
            typed += u"line%1"_s.arg(line);
            if (line < 7) {
                w.key(Qt::Key_Return);
                typed += u'\n';
            }
        }
        // A long line wraps and scrolls the same way.
        commitText(w.window(), QString(60, u'w'));
        typed += QString(60, u'w');
        QCOMPARE(field->property("text").toString(), typed);
        const qreal lineHeight = field->property("lineHeight").toReal();
        QVERIFY2(field->height() <= std::ceil(lineHeight * 3) + 0.5 && field->height() > oneLine * 2,
            qPrintable(u"%1 of %2"_s.arg(field->height()).arg(lineHeight)));
        const QRectF caret = area->property("cursorRectangle").toRectF();
        QTRY_VERIFY2(QRectF(QPointF(0, 0), field->size()).contains(area->mapRectToItem(field, caret)),
            qPrintable(u"caret at %1 in a field of %2"_s.arg(area->mapRectToItem(field, caret).y()).arg(field->height())));
        // The first line can be scrolled back into view: nothing was dropped above.
        area->setProperty("cursorPosition", 0);
        QTRY_VERIFY(QRectF(QPointF(0, 0), field->size())
                        .contains(area->mapRectToItem(field, area->property("cursorRectangle").toRectF())));
    }
};

QTEST_MAIN(TstTextFields)
#include "tst_text_fields.moc"
