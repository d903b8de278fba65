// The listing and the choice of the window's own file picker, on a folder made for each test.
#include "mobile/widgets/file_list_model.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

// Each slot runs on its own folder, model and tester, made in init() and dropped in cleanup(). The
// data rows hold bare names; at() turns them into the cleaned absolute paths the model reports,
// because the temporary folder's path differs from run to run.
class TstFileListModel : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FileListModel> m;
    // Watches the model through the whole test, so rows or signals that break the item model
    // contract fail whichever slot caused them, with no check written there.
    std::unique_ptr<QAbstractItemModelTester> tester;

    QString at(const QString &name) const { return QDir::cleanPath(dir->filePath(name)); }
    // Reads the rows through index() and data(), as a view would, so the order compared is the
    // order shown.
    QStringList names() const
    {
        QStringList shown;
        for (int i = 0; i < m->rowCount(); ++i)
            shown << m->index(i).data(FileListModel::NameRole).toString();
        return shown;
    }
    // Gives -1 for a name that is not listed, so a data row must name entries that the filter in
    // force shows.
    int rowOf(const QString &name) const { return int(names().indexOf(name)); }
    // The default content is one byte; only a test that looks at the size needs more. A failed
    // QVERIFY returns from this helper alone, so init() goes on with the failure recorded.
    static void touch(const QString &path, const QByteArray &bytes = "x")
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    // Folders "zeta", "Alpha" and the hidden ".cache"; files of every kind the filter meets, names
    // that differ only in case, and a hidden picture.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        for (const char *folder : {"zeta", "Alpha", ".cache"})
            QVERIFY(QDir(dir->path()).mkdir(QString::fromLatin1(folder)));
        // The folders come first because opening "zeta/inner.png" for writing does not create
        // "zeta". "readme.md" and "Readme.md" are two files only where names are case-sensitive;
        // elsewhere the listing would be a row short.
        for (const char *file : {"b.txt", "A.png", "a.gif", "c.JPG", "photo.webp.txt", "readme.md", "Readme.md",
                 "shot10.png", "shot9.png", ".secret.png", "zeta/inner.png"})
            touch(dir->filePath(QString::fromLatin1(file)));
        // 2048 bytes divide evenly by 1024, which gives the "2.0 KB" that listing() expects.
        touch(dir->filePath(u"big.bmp"_s), QByteArray(2048, 'x'));
        m = std::make_unique<FileListModel>();
        tester = std::make_unique<QAbstractItemModelTester>(m.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        // The reverse of init(): the tester points at the model, so it goes first, and the folder
        // is deleted from disk only once no model stands in it.
        tester.reset();
        m.reset();
        dir.reset();
    }

    void listing_data()
    {
        QTest::addColumn<bool>("imagesOnly");
        QTest::addColumn<QStringList>("shown");
        // Folders first, then files, each by name whatever the case and with numbers by their value; a
        // tie in all but case is settled by the case, so the order never depends on the file system's.
        QTest::newRow("every file") << false
                                    << QStringList{u"Alpha"_s, u"zeta"_s, u"a.gif"_s, u"A.png"_s, u"b.txt"_s,
                                           u"big.bmp"_s, u"c.JPG"_s, u"photo.webp.txt"_s, u"Readme.md"_s,
                                           u"readme.md"_s, u"shot9.png"_s, u"shot10.png"_s};
        // Folders stay, to reach pictures inside them; a suffix counts in any case, and only as the
        // suffix.
        QTest::newRow("pictures only")
            << true
            << QStringList{u"Alpha"_s, u"zeta"_s, u"a.gif"_s, u"A.png"_s, u"big.bmp"_s, u"c.JPG"_s, u"shot9.png"_s,
                   u"shot10.png"_s};
    }
    void listing()
    {
        QFETCH(bool, imagesOnly);
        QFETCH(QStringList, shown);
        m->setImagesOnly(imagesOnly);
        QVERIFY(m->goTo(dir->path()));
        QCOMPARE(names(), shown);
        QVERIFY(m->readable());
        QCOMPARE(m->folder(), QDir::cleanPath(dir->path()));
        // This picture passes the filter too, so the lookup finds a row in both data sets.
        const QModelIndex big = m->index(rowOf(u"big.bmp"_s));
        QCOMPARE(big.data(FileListModel::DetailRole).toString(), u"2.0 KB"_s);
        QCOMPARE(big.data(FileListModel::PathRole).toString(), at(u"big.bmp"_s));
        // Row 0 is "Alpha" with or without the filter, as folders lead the list; a folder shows no
        // size.
        QVERIFY(m->index(0).data(FileListModel::IsFolderRole).toBool());
        QVERIFY(m->index(0).data(FileListModel::DetailRole).toString().isEmpty());
    }

    // A sequence of presses on rows, and the choice it leaves.
    void choosing_data()
    {
        QTest::addColumn<int>("most");
        QTest::addColumn<QStringList>("pressed");
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("one: the last press wins") << 1 << QStringList{u"A.png"_s, u"b.txt"_s} << QStringList{u"b.txt"_s};
        QTest::newRow("one: pressed twice stays") << 1 << QStringList{u"A.png"_s, u"A.png"_s} << QStringList{u"A.png"_s};
        QTest::newRow("several, in the order pressed")
            << 3 << QStringList{u"c.JPG"_s, u"A.png"_s} << QStringList{u"c.JPG"_s, u"A.png"_s};
        QTest::newRow("several: a second press takes it back")
            << 3 << QStringList{u"A.png"_s, u"b.txt"_s, u"A.png"_s} << QStringList{u"b.txt"_s};
        // A press on a full choice is ignored and pushes nothing out, unlike a limit of one, where
        // the new press replaces the old.
        QTest::newRow("several: no more than most")
            << 2 << QStringList{u"A.png"_s, u"b.txt"_s, u"c.JPG"_s} << QStringList{u"A.png"_s, u"b.txt"_s};
        // "A.png" and "b.txt" fill both places and "c.JPG" is refused; the second press on "A.png"
        // frees a place, so "c.JPG" gets in behind "b.txt".
        QTest::newRow("full, a chosen one can still leave")
            << 2 << QStringList{u"A.png"_s, u"b.txt"_s, u"c.JPG"_s, u"A.png"_s, u"c.JPG"_s}
            << QStringList{u"b.txt"_s, u"c.JPG"_s};
        QTest::newRow("a folder is never chosen") << 3 << QStringList{u"Alpha"_s, u"zeta"_s} << QStringList{};
    }
    void choosing()
    {
        QFETCH(int, most);
        QFETCH(QStringList, pressed);
        QFETCH(QStringList, chosen);
        m->setMost(most);
        QVERIFY(m->goTo(dir->path()));
        for (const QString &name : std::as_const(pressed))
            m->choose(rowOf(name));
        QStringList expected;
        for (const QString &name : std::as_const(chosen))
            expected << at(name);
        // List equality also compares positions, so this checks the order of pressing as well as
        // the members.
        QCOMPARE(m->chosen(), expected);
        // The rows show the choice.
        for (int i = 0; i < m->rowCount(); ++i) {
            const QModelIndex row = m->index(i);
            // Checked in both directions: a chosen row must say so, and the others, folders
            // included, must not.
            QCOMPARE(row.data(FileListModel::ChosenRole).toBool(),
                expected.contains(row.data(FileListModel::PathRole).toString()));
        }
    }

    // Enter or a double click: a folder opens, a file answers with the choice and itself.
    void activating_data()
    {
        QTest::addColumn<int>("most");
        QTest::addColumn<QStringList>("chosenFirst");
        QTest::addColumn<QString>("activated");
        QTest::addColumn<QStringList>("answer");
        // With a limit of one the activated file takes the place of the earlier choice.
        QTest::newRow("one file") << 1 << QStringList{u"b.txt"_s} << u"A.png"_s << QStringList{u"A.png"_s};
        QTest::newRow("joins the choice")
            << 3 << QStringList{u"c.JPG"_s} << u"A.png"_s << QStringList{u"c.JPG"_s, u"A.png"_s};
        QTest::newRow("already chosen, counted once")
            << 3 << QStringList{u"c.JPG"_s, u"A.png"_s} << u"A.png"_s << QStringList{u"c.JPG"_s, u"A.png"_s};
        // Activating does not get round the limit: with two of two chosen, "A.png" is left out of
        // the answer.
        QTest::newRow("no room left: the choice alone")
            << 2 << QStringList{u"c.JPG"_s, u"b.txt"_s} << u"A.png"_s << QStringList{u"c.JPG"_s, u"b.txt"_s};
        QTest::newRow("a folder answers nothing") << 3 << QStringList{u"c.JPG"_s} << u"zeta"_s << QStringList{};
    }
    void activating()
    {
        QFETCH(int, most);
        QFETCH(QStringList, chosenFirst);
        QFETCH(QString, activated);
        QFETCH(QStringList, answer);
        m->setMost(most);
        QVERIFY(m->goTo(dir->path()));
        for (const QString &name : std::as_const(chosenFirst))
            m->choose(rowOf(name));
        QStringList expected;
        for (const QString &name : std::as_const(answer))
            expected << at(name);
        QCOMPARE(m->activate(rowOf(activated)), expected);
        // An empty answer stands for a folder here, so the proof that it opened is where the model
        // now stands.
        if (answer.isEmpty())
            QCOMPARE(m->folder(), at(activated));
    }

    // A typed location: a folder is shown, a file answers, anything else says why and changes nothing.
    void typedLocation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folder"); // where the model stands after it; empty: where it stood
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("problem");
        // The spaces around the name must be dropped before it is resolved against the shown
        // folder.
        QTest::newRow("folder within the shown one") << u"  zeta "_s << u"zeta"_s << QString() << QString();
        QTest::newRow("picture within the shown one") << u"A.png"_s << QString() << u"A.png"_s << QString();
        // "@" stands for the test folder, whose path is unknown until init() has made it;
        // typedLocation() puts it in.
        QTest::newRow("absolute picture") << u"@/zeta/inner.png"_s << QString() << u"zeta/inner.png"_s << QString();
        QTest::newRow("not there") << u"gone.png"_s << QString() << QString() << FileListModel::kNotFound;
        QTest::newRow("not a picture") << u"b.txt"_s << QString() << QString() << FileListModel::kPicturesOnly;
        // The listing leaves hidden names out, so a search among the shown rows would not find
        // this one.
        QTest::newRow("a hidden picture may be typed") << u".secret.png"_s << QString() << u".secret.png"_s << QString();
    }
    void typedLocation()
    {
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        QFETCH(QString, answer);
        QFETCH(QString, problem);
        // The filter has to be on for "b.txt" to be turned down as not a picture.
        m->setImagesOnly(true);
        QVERIFY(m->goTo(dir->path()));
        typed.replace(u"@"_s, dir->path());
        const QStringList answered = m->activatePath(typed);
        // An empty answer cannot go through at(), which would turn an empty name into the test
        // folder's own path.
        QCOMPARE(answered, answer.isEmpty() ? QStringList() : QStringList{at(answer)});
        QCOMPARE(m->folder(), folder.isEmpty() ? QDir::cleanPath(dir->path()) : at(folder));
        QCOMPARE(m->problem(), problem);
    }

    // Up, home and the typed "~"; the choice outlives the change of folder, and the next picker starts
    // where this one stood.
    void navigating()
    {
        m->setMost(5);
        QVERIFY(m->goTo(dir->filePath(u"zeta"_s)));
        QCOMPARE(names(), QStringList{u"inner.png"_s});
        // "inner.png" is the only entry in "zeta", so row 0 is that file.
        m->choose(0);
        QVERIFY(m->canGoUp());
        QVERIFY(m->goUp());
        QCOMPARE(m->folder(), QDir::cleanPath(dir->path()));
        QCOMPARE(m->chosen(), QStringList{at(u"zeta/inner.png"_s)});
        // Neither a file nor a missing path can be entered, and a refused move leaves the model
        // where it stood.
        QVERIFY(!m->goTo(at(u"b.txt"_s)));
        QVERIFY(!m->goTo(at(u"missing"_s)));
        QCOMPARE(m->folder(), QDir::cleanPath(dir->path()));

        // A second model that has gone nowhere yet still knows the folder, so the place is kept
        // outside the single model. The last successful move was goUp(), and the two refused ones
        // after it did not count.
        FileListModel next;
        QCOMPARE(next.startFolder(), QDir::cleanPath(dir->path()));
        next.activatePath(u"~"_s);
        QCOMPARE(next.folder(), FileListModel::homeFolder());

        // The root has no parent, so going up is refused and the folder stays "/".
        QVERIFY(m->goTo(u"/"_s));
        QVERIFY(!m->canGoUp());
        QVERIFY(!m->goUp());
        QCOMPARE(m->folder(), u"/"_s);
    }
};

QTEST_MAIN(TstFileListModel)
#include "tst_file_list_model.moc"
