// The window's picker as C++ reaches it: a pick goes to the window's layer host, comes back as the
// local files the user chose (remembered as picked by the user), and a window that is gone or was
// never there answers as the Parts' failure texts.
#include "mobile/core/io/local_file.h"
#include "mobile/widgets/file_picker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the layer host: records each pick it is asked for and answers only when told.
class RecordingHost : public QObject {
    Q_OBJECT
public:
    QList<int> tickets;
    QList<QVariantMap> options;
    Q_INVOKABLE void pickFor(const QVariant &ticket, const QVariant &options)
    {
        tickets << ticket.toInt();
        this->options << options.toMap();
    }
};

template <typename T> struct Outcome {
    bool done = false;
    T value{};
};

QCoro::Task<> pickOne(FilePicker::Source source, Outcome<std::optional<QString>> *out)
{
    out->value = co_await FilePicker::current().pick(source);
    out->done = true;
}
QCoro::Task<> pickSeveral(int most, Outcome<QStringList> *out)
{
    out->value = co_await FilePicker::current().pickSeveral(FilePicker::Source::album, most);
    out->done = true;
}
QCoro::Task<> pickPicture(Outcome<PicturePick> *out)
{
    out->value = co_await FilePicker::pickPicture(false);
    out->done = true;
}

} // namespace

class TstFilePicker : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString file(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
        return path;
    }

private slots:
    void init() { LocalFileRegistry::clear(); }

    // What each kind of pick asks the window for.
    void asksTheWindow_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("most");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("imagesOnly");
        QTest::newRow("a picture") << int(FilePicker::Source::album) << 1 << u"选择图片"_s << true;
        QTest::newRow("a file") << int(FilePicker::Source::file) << 1 << u"选择文件"_s << false;
        QTest::newRow("several pictures") << int(FilePicker::Source::album) << 6 << u"选择图片"_s << true;
    }
    void asksTheWindow()
    {
        QFETCH(int, source);
        QFETCH(int, most);
        QFETCH(QString, title);
        QFETCH(bool, imagesOnly);
        RecordingHost host;
        FilePickerHost::instance()->addHost(&host);
        Outcome<std::optional<QString>> one;
        Outcome<QStringList> several;
        const auto task = most == 1 ? pickOne(FilePicker::Source(source), &one) : pickSeveral(most, &several);
        QTRY_COMPARE(host.tickets.size(), 1);
        const QVariantMap expected{{u"title"_s, title}, {u"imagesOnly"_s, imagesOnly}, {u"most"_s, most}};
        QCOMPARE(host.options.constFirst(), expected);
        FilePickerHost::instance()->answer(host.tickets.constFirst(), {});
        QTRY_VERIFY(one.done || several.done);
        QVERIFY(!one.value && several.value.isEmpty());
    }

    // The answer keeps existing local files, each once, no more than asked for, in the order given;
    // whatever is kept is remembered as picked by the user.
    void answerKeepsLocalFiles_data()
    {
        QTest::addColumn<int>("most");
        QTest::addColumn<QStringList>("given"); // "url:" marks a file address
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("in order") << 3 << QStringList{u"b"_s, u"a"_s} << QStringList{u"b"_s, u"a"_s};
        QTest::newRow("file addresses") << 3 << QStringList{u"url:a"_s, u"b"_s} << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("capped") << 2 << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("once each") << 3 << QStringList{u"a"_s, u"url:a"_s, u"b"_s} << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("missing and folders dropped")
            << 3 << QStringList{u"gone"_s, u"."_s, u"a"_s} << QStringList{u"a"_s};
    }
    void answerKeepsLocalFiles()
    {
        QFETCH(int, most);
        QFETCH(QStringList, given);
        QFETCH(QStringList, kept);
        for (const char *name : {"a", "b", "c"})
            file(QString::fromLatin1(name));
        RecordingHost host;
        FilePickerHost::instance()->addHost(&host);
        Outcome<QStringList> out;
        const auto task = pickSeveral(most, &out);
        QTRY_COMPARE(host.tickets.size(), 1);
        QVariantList files;
        for (QString name : std::as_const(given)) {
            const bool url = name.startsWith(u"url:"_s);
            const QString path = QDir::cleanPath(dir.filePath(name.remove(u"url:"_s)));
            files << (url ? QVariant(QUrl::fromLocalFile(path)) : QVariant(path));
        }
        FilePickerHost::instance()->answer(host.tickets.constFirst(), files);
        QTRY_VERIFY(out.done);
        QStringList expected;
        for (const QString &name : std::as_const(kept))
            expected << QDir::cleanPath(dir.filePath(name));
        QCOMPARE(out.value, expected);
        for (const QString &path : std::as_const(expected))
            QVERIFY(LocalFileRegistry::isTrusted(path));
        QVERIFY(!LocalFileRegistry::isTrusted(QDir::cleanPath(dir.filePath(u"c"_s))));
    }

    // Without a window to pick in, a form's picture pick answers "无法打开相册"; a window that goes
    // while its picker is open answers "cancelled", and the next pick goes to the window still there.
    void noWindow()
    {
        Outcome<PicturePick> picture;
        auto gone = std::make_unique<RecordingHost>();
        FilePickerHost::instance()->addHost(gone.get());
        const auto waiting = pickPicture(&picture);
        QTRY_COMPARE(gone->tickets.size(), 1);
        gone.reset();
        QTRY_VERIFY(picture.done);
        QVERIFY(!picture.value.path && !picture.value.failure);

        Outcome<PicturePick> none;
        const auto task = pickPicture(&none);
        QTRY_VERIFY(none.done);
        QCOMPARE(none.value.failure, std::optional<QString>(FilePicker::kCannotPick));

        RecordingHost host;
        FilePickerHost::instance()->addHost(&host);
        Outcome<std::optional<QString>> one;
        const auto next = pickOne(FilePicker::Source::file, &one);
        QTRY_COMPARE(host.tickets.size(), 1);
        const QString path = file(u"a"_s);
        FilePickerHost::instance()->answer(host.tickets.constFirst(), {path});
        QTRY_VERIFY(one.done);
        QCOMPARE(one.value, std::optional<QString>(path));
    }
};

QTEST_MAIN(TstFilePicker)
#include "tst_file_picker.moc"
