/*
 * Checks the rules of the moments screens: texts for elapsed time, comments and likes, grid and
 * tile sizes, and what a draft post accepts, picks and may publish. A ScriptedPicker installed as
 * the app's file picker answers from a list the test fills and records each request, so a test can
 * check both what was asked and what the draft kept. init() installs a new picker before each test
 * or table row and cleanup() removes it, while the temporary directory is shared by the whole run.
 * The draft reports trouble through its snack signal, which a QSignalSpy counts.
 */
#include "mobile/models/clock.h"
#include "mobile/screens/moments/draft_photo_provider.h"
#include "mobile/screens/moments/moment_text.h"
#include "mobile/screens/moments/publish_moment_model.h"
#include "mobile/widgets/file_picker.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers the pickers as a test scripts them, and records what it was asked for.
class ScriptedPicker : public FilePicker {
public:
    QStringList paths;
    bool fail = false;
    QList<Source> sources;
    QList<int> asked; // the upper count of each album pick
    // An empty list stands for a cancelled dialog. Because of the co_return this is a coroutine,
    // so the exception is kept in the task and reaches the caller when it awaits the result, not
    // at the call.
    QCoro::Task<std::optional<QString>> pick(Source source) override
    {
        // Recorded before the failure, so a test can tell which source was asked even when the
        // picker throws.
        sources.append(source);
        if (fail)
            throw std::runtime_error("no camera");
        co_return paths.isEmpty() ? std::nullopt : std::optional(paths.first());
    }
    QCoro::Task<QStringList> pickSeveral(Source source, int most) override
    {
        sources.append(source);
        asked.append(most);
        if (fail)
            throw std::runtime_error("the dialog cannot be shown");
        // Hands back everything it holds, more than asked included: the page must cap it.
        co_return QStringList(paths);
    }
};

} // namespace

class TstMomentRules : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::shared_ptr<ScriptedPicker> picker;

    // Writes a real PNG, since a picked file must be readable as a picture; the bytes that fill()
    // hands to addPhoto() need not be.
    QString picture(const QString &name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }
    // Names run from p0.jpg upwards, which shows which photos were kept when the limit cuts some
    // off.
    static void fill(PublishMomentModel &m, int photos)
    {
        for (int i = 0; i < photos; ++i)
            m.addPhoto(QByteArray("jpeg"), u"p%1.jpg"_s.arg(i));
    }

private slots:
    void init()
    {
        picker = std::make_shared<ScriptedPicker>();
        FilePicker::install(picker);
    }
    void cleanup() { FilePicker::install(nullptr); }

    void elapsedText_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        // Now is 2026-03-10 09:30 UTC, the client's zone UTC.
        QTest::newRow("30 seconds") << qint64(30) << u"0 分钟前"_s;
        // Units are rounded down: 59:59 is still 59 minutes, and 23:59 is 23 hours.
        QTest::newRow("59:59") << qint64(59 * 60 + 59) << u"59 分钟前"_s;
        QTest::newRow("one hour") << qint64(3600) << u"1 小时前"_s;
        QTest::newRow("23:59") << qint64(23 * 3600 + 59 * 60) << u"23 小时前"_s;
        QTest::newRow("24 hours") << qint64(24 * 3600) << u"昨天 09:30"_s;
        // By elapsed time, not calendar day: 40 hours ago was the day before yesterday.
        QTest::newRow("40 hours") << qint64(40 * 3600) << u"昨天 17:30"_s;
        QTest::newRow("48 hours") << qint64(48 * 3600) << u"3月8日 09:30"_s;
        // Seventy days before 10 March is 30 December of the year before; the text carries no
        // year.
        QTest::newRow("months ago") << qint64(70LL * 24 * 3600) << u"12月30日 09:30"_s;
        // A time ahead of the clock is shown as zero minutes, not as a negative number.
        QTest::newRow("a little in the future") << qint64(-90) << u"0 分钟前"_s;
    }
    void elapsedText()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC);
        // The zone is fixed too, because the hours and minutes in the longer texts depend on it.
        ScopedClock clock(now, QTimeZone::utc());
        QCOMPARE(momenttext::elapsed(now.addSecs(-secondsAgo), now), text);
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("columns");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("2") << 2 << 2;
        // Four pictures make a square of two by two, while five and twelve both get three columns.
        QTest::newRow("4") << 4 << 2;
        QTest::newRow("5") << 5 << 3;
        QTest::newRow("12") << 12 << 3;
    }
    void gridColumns()
    {
        QFETCH(int, pictures);
        QFETCH(int, columns);
        QCOMPARE(momenttext::gridColumns(pictures), columns);
    }

    void commentAndLikeTexts_data()
    {
        QTest::addColumn<QVariant>("replyTo"); // null for none
        QTest::addColumn<QString>("targetName");
        QTest::addColumn<QString>("label");
        QTest::newRow("plain") << QVariant() << u""_s << u"林雨桐："_s;
        QTest::newRow("target \"0\" is plain") << QVariant(u"0"_s) << u"某人"_s << u"林雨桐："_s;
        QTest::newRow("empty target is plain") << QVariant(u""_s) << u""_s << u"林雨桐："_s;
        QTest::newRow("reply") << QVariant(u"7"_s) << u"王浩然"_s << u"林雨桐 回复 王浩然："_s;
        QTest::newRow("reply to a nameless user") << QVariant(u"8"_s) << u""_s << u"林雨桐 回复 对方："_s;
    }
    void commentAndLikeTexts()
    {
        QFETCH(QVariant, replyTo);
        QFETCH(QString, targetName);
        QFETCH(QString, label);
        // An invalid QVariant means no target, while an empty string is passed on as a value, so
        // both forms of a plain comment are covered.
        const std::optional<QString> target = replyTo.isValid() ? std::optional(replyTo.toString()) : std::nullopt;
        QCOMPARE(momenttext::commentLabel(u"林雨桐"_s, momenttext::isReply(target), targetName), label);
    }
    void likeLineLeavesOutNamelessLikers()
    {
        QCOMPARE(momenttext::likeLine({u"林雨桐"_s, QString(), u"王浩然"_s}), u"❤️ 林雨桐、王浩然"_s);
        // With no name left, the heart and its blank remain and no separator is added.
        QCOMPARE(momenttext::likeLine({QString(), QString()}), u"❤️ "_s);
    }

    void tileEdge_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("edge");
        QTest::newRow("wide") << 400.0 << 108.0;
        QTest::newRow("250") << 250.0 << 80.0;
        // The edge ends at zero instead of going negative. QCOMPARE compares doubles relative to
        // their size, so this row passes only for exactly 0.
        QTest::newRow("too narrow") << 6.0 << 0.0;
    }
    void tileEdge()
    {
        QFETCH(double, width);
        QFETCH(double, edge);
        QCOMPARE(momenttext::tileEdge(width), edge);
    }

    void whatCanBePublished()
    {
        PublishMomentModel m;
        QVERIFY(!m.canPublish());
        m.setText(u" \n\t "_s);
        QVERIFY(!m.canPublish());
        m.addPhoto(QByteArray("jpeg"), u"a.jpg"_s);
        QVERIFY(m.canPublish()); // a photo without text
        m.removeAt(0);
        QVERIFY(!m.canPublish());
        // At most 1000 characters, an emoji being one and never cut in half.
        m.setText(u"🌸"_s.repeated(1200));
        // Each flower takes two UTF-16 units, so the kept text is 2000 units long; a limit of 1000
        // on QString::size() would leave only 500 flowers.
        QCOMPARE(m.text(), u"🌸"_s.repeated(1000));
        QVERIFY(m.canPublish());
    }

    void photosAreKeptInMemoryUpToNine()
    {
        // Held by pointer so that the model can be destroyed in the middle of the test.
        auto m = std::make_unique<PublishMomentModel>();
        QSignalSpy snacks(m.get(), &PublishMomentModel::snack);
        m->addPhoto(QByteArray(), u"empty.jpg"_s);
        QCOMPARE(snacks.count(), 1);
        QCOMPARE(snacks.takeFirst().at(0).toString(), u"无法读取照片"_s);
        QCOMPARE(m->photoCount(), 0);
        m->addPhoto(QByteArray("jpeg"), u"   "_s);
        QCOMPARE(m->photoList().first().fileName, u"moment.jpg"_s);
        // One photo is already there, so of p0 to p8 the last is dropped and p7 becomes the ninth.
        fill(*m, 9);
        QCOMPARE(m->photoCount(), 9);
        QCOMPARE(m->photoList().last().fileName, u"p7.jpg"_s);
        // The provider serves what the page holds, and nothing once the page has gone.
        const QString key = m->photoList().first().key;
        QVERIFY(DraftPhotoProvider::holds(key));
        m.reset();
        QVERIFY(!DraftPhotoProvider::holds(key));
    }

    // The album is asked for what is left, and a larger answer is cut at nine.
    void picking_data()
    {
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("after");
        QTest::newRow("empty page, three chosen") << 0 << 3 << 9 << 3;
        QTest::newRow("eight present") << 8 << 1 << 1 << 9;
        // Nine less seven leaves room for two, so three of the five answers are dropped, and
        // without a message.
        QTest::newRow("seven present, five chosen") << 7 << 5 << 2 << 9;
        QTest::newRow("cancelled") << 2 << 0 << 7 << 2;
    }
    void picking()
    {
        QFETCH(int, present);
        QFETCH(int, offered);
        QFETCH(int, asked);
        QFETCH(int, after);
        for (int i = 0; i < offered; ++i)
            picker->paths << picture(u"pick%1.png"_s.arg(i));
        PublishMomentModel m;
        fill(m, present);
        QSignalSpy snacks(&m, &PublishMomentModel::snack);
        // waitFor() runs an event loop until the task is done, so the results can be checked right
        // after it.
        QCoro::waitFor(m.pickNow(FilePicker::Source::album));
        QCOMPARE(picker->asked, QList<int>{asked});
        QCOMPARE(m.photoCount(), after);
        QCOMPARE(snacks.count(), 0);
        // The name is taken from the picked file pick0.png, with its ending changed to jpg.
        if (offered > 0 && present == 0)
            QCOMPARE(m.photoList().first().fileName, u"pick0.jpg"_s);
    }
    void nothingIsAskedWithNinePhotos()
    {
        PublishMomentModel m;
        fill(m, 9);
        QCoro::waitFor(m.pickNow(FilePicker::Source::album));
        QVERIFY(picker->sources.isEmpty());
    }

    void pickingFailures_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<QString>("file"); // "fail" makes the picker throw
        QTest::newRow("camera cannot open") << true << u"fail"_s;
        QTest::newRow("album cannot open") << false << u"fail"_s;
        QTest::newRow("empty file") << false << u"empty"_s;
        QTest::newRow("not a picture") << true << u"text"_s;
    }
    void pickingFailures()
    {
        QFETCH(bool, camera);
        QFETCH(QString, file);
        if (file == "fail"_L1) {
            picker->fail = true;
        } else {
            // Opening for writing creates the file, which stays at zero bytes in the empty case.
            // In the text case the png ending is right but the content is no picture, so the check
            // has to look at the bytes.
            QFile f(dir.filePath(file + u".png"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (file == "text"_L1)
                f.write("no picture here");
            f.close();
            picker->paths << f.fileName();
        }
        PublishMomentModel m;
        fill(m, 1);
        QSignalSpy snacks(&m, &PublishMomentModel::snack);
        QCoro::waitFor(m.pickNow(camera ? FilePicker::Source::camera : FilePicker::Source::album));
        QCOMPARE(picker->sources.value(0), camera ? FilePicker::Source::camera : FilePicker::Source::album);
        // One message per failure, the same for a picker that throws and for a file that cannot be
        // read as a picture.
        QCOMPARE(snacks.count(), 1);
        QCOMPARE(snacks.first().at(0).toString(), u"无法读取照片"_s);
        QCOMPARE(m.photoCount(), 1); // the photos already present stay
    }
};

QTEST_MAIN(TstMomentRules)
#include "tst_moment_rules.moc"
