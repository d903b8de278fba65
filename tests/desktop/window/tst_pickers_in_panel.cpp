// The window's file picker, opened and answered in the real window as a user does it: one payee
// picture for the binding page in the panel, several photos for the publishing page (never more than
// what is left of nine), a file for the thread view. Each time the picker stands on top of whatever
// it was opened from, lists only what the page may take, and Escape answers nothing. Without a picker
// of the window's own, the binding page could pick nothing at all ("无法打开相册").
#include "desktop/account/account_fixture.h"
#include "mobile/screens/moments/publish_moment_model.h"
#include "support/provider_probe.h"
#include "support/qml_test_support.h"

#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

TAVRO_IMPORT_QML_MODULES()

class TstPickersInPanel : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountFixture> f;
    // Ten pictures, a text file and a folder.
    QTemporaryDir files;

    QQuickWindow *window() const { return f->shell->window(); }
    QString file(const QString &name) const { return QDir::cleanPath(files.filePath(name)); }

    QObject *picker() const { return shownPopup(window(), u"filePicker"_s); }
    QQuickItem *inPicker(const QString &name) const
    {
        QObject *p = picker();
        auto *content = p ? p->property("contentItem").value<QQuickItem *>() : nullptr;
        return content ? QmlWindow::find(content, name, true) : nullptr;
    }
    QString pickerText(const QString &name) const
    {
        QQuickItem *item = inPicker(name);
        return item ? item->property("text").toString() : u"<%1 not shown>"_s.arg(name);
    }
    // What a click at `point` reaches: the topmost item there, children in the order they are painted.
    QQuickItem *itemAt(QPointF point) const
    {
        QQuickItem *at = window()->contentItem();
        while (true) {
            QList<QQuickItem *> children = at->childItems();
            std::stable_sort(children.begin(), children.end(),
                [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
            QQuickItem *next = nullptr;
            for (auto it = children.crbegin(); it != children.crend() && !next; ++it) {
                QQuickItem *child = *it;
                if (child->isVisible() && child->opacity() > 0 && child->contains(child->mapFromScene(point)))
                    next = child;
            }
            if (!next)
                return at;
            at = next;
        }
    }
    // A shown text anywhere in the window.
    bool showsText(const QString &text) const
    {
        QList<QQuickItem *> items{window()->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            QQuickItem *item = items.at(i);
            if (!item->isVisible())
                continue;
            if (item->property("text").toString() == text)
                return true;
            items += item->childItems();
        }
        return false;
    }
    void clickAt(QQuickItem *item, int delay = -1) const
    {
        QVERIFY(item);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(), delay);
    }
    void key(Qt::Key k) const { QTest::keyClick(window(), k); }

    // Waits for the picker; checks that it is on top, inside the window, titled and Chinese.
    void expectPicker(const QString &title, const QString &count)
    {
        QVERIFY(waitPopupOpened(window(), u"filePicker"_s));
        auto *content = picker()->property("contentItem").value<QQuickItem *>();
        QQuickItem *frame = content ? content->parentItem() : nullptr;
        QVERIFY(frame);
        QTRY_COMPARE(frame->opacity(), 1.0);
        const QRectF shown = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        const QString at = u"%1,%2 %3x%4"_s.arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
        QVERIFY2(shown.width() >= 400 && shown.height() >= 400, qPrintable(at));
        QVERIFY2(QRectF(QPointF(0, 0), window()->size()).adjusted(-1, -1, 1, 1).contains(shown), qPrintable(at));
        QQuickItem *hit = itemAt(shown.center());
        QVERIFY2(hit == frame || frame->isAncestorOf(hit),
            qPrintable(at + u": a click there reaches %1 %2"_s.arg(QString::fromLatin1(hit->metaObject()->className()),
                hit->objectName())));
        QCOMPARE(pickerText(u"filePickerTitle"_s), title);
        QCOMPARE(pickerText(u"filePickerCancel"_s), u"取消"_s);
        if (count.isEmpty()) {
            QVERIFY(!inPicker(u"filePickerCount"_s));
            QCOMPARE(pickerText(u"filePickerAccept"_s), u"打开"_s);
        } else {
            QCOMPARE(pickerText(u"filePickerCount"_s), count);
            QCOMPARE(pickerText(u"filePickerAccept"_s), u"确定"_s);
        }
    }
    // Types the folder of test files into the location field and opens it with Enter.
    void openFilesFolder()
    {
        QQuickItem *field = inPicker(u"filePickerPath"_s);
        clickAt(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : files.path())
            QTest::keyClick(window(), c.toLatin1());
        key(Qt::Key_Return);
        QTRY_COMPARE(picker()->property("files").value<QObject *>()->property("folder").toString(), file(u"."_s));
        QTRY_VERIFY(inPicker(u"filePickerList"_s)->hasActiveFocus());
    }
    // Waits for the picker to go; the panel beneath, had it taken the same key, would be gone too.
    void expectClosed(const QString &page)
    {
        QTRY_VERIFY(!picker());
        QTest::qWait(200);
        QVERIFY2(f->item(page), qPrintable(page + u" closed with the picker"_s));
    }
    void setDark(bool dark)
    {
        keptOf(f->im()).settings.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
        f->im()._notify(ChangeSet::settings);
        QTRY_COMPARE(window()->property("dark").toBool(), dark);
    }
    // With TAVRO_SHOT_DIR set, the window as it stands, light and dark, for looking at.
    void shot(const QString &name)
    {
        const QString out = qEnvironmentVariable("TAVRO_SHOT_DIR");
        if (out.isEmpty())
            return;
        for (const bool dark : {false, true}) {
            setDark(dark);
            QTest::qWait(300);
            QVERIFY(window()->grabWindow().save(out + u"/picker_"_s + name + (dark ? u"_dark"_s : u"_light"_s) + u".png"_s));
        }
        setDark(false);
    }
    QQuickItem *openInPanel(const QString &opener, const QString &page)
    {
        QTest::qWait(100); // the section lays its columns out in the frame after it is shown
        f->click(opener);
        if (!QTest::qWaitFor([&] { return f->item(page) != nullptr; }, 5000))
            return nullptr;
        QTest::qWait(350); // the panel's opening transition
        return f->item(page);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        for (int i = 1; i <= 10; ++i) {
            QImage picture(24, 24, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 30, 200, 220));
            QVERIFY(picture.save(file(u"p%1.png"_s.arg(i))));
        }
        QFile text(file(u"notes.txt"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("会议记录");
        text.close();
        QVERIFY(QDir(files.path()).mkdir(u"more"_s));
    }
    void init()
    {
        f = std::make_unique<AccountFixture>();
        QVERIFY(f->start());
        // Keys reach a window's popups only while the window is the active one.
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }
    void cleanup() { f.reset(); }

    // The WeChat payee code: the options sheet, then one picture; a second pick cancelled with Escape
    // keeps the first.
    void bindingPicksOnePicture()
    {
        QVERIFY(openInPanel(u"deskEntry_payout"_s, u"payoutAccountsScreen"_s));
        f->click(u"payoutAdd"_s);
        QTRY_VERIFY(f->item(u"payoutMethod_1"_s));
        QTest::qWait(300); // the sheet's opening
        f->click(u"payoutMethod_1"_s);
        QTRY_VERIFY(f->item(u"bindQrPlaceholder"_s));
        QTest::qWait(350);

        f->click(u"bindQrPicker"_s);
        QVERIFY(waitPopupOpened(window(), u"bindQrOptions"_s));
        QVERIFY(f->item(u"pictureSheetHandle"_s));
        QVERIFY(!f->item(u"pictureRemove"_s));
        QCOMPARE(f->text(u"pictureFromCamera"_s), u"拍照"_s);
        f->click(u"pictureFromAlbum"_s);
        expectPicker(u"选择图片"_s, QString());
        QTRY_VERIFY(!shownPopup(window(), u"bindQrOptions"_s));
        openFilesFolder();
        // Pictures and folders only.
        QVERIFY(inPicker(u"fileRow_more"_s));
        QVERIFY(!inPicker(u"fileRow_notes.txt"_s));
        shot(u"binding"_s);
        // A double click: two presses 60 ms apart.
        QQuickItem *row = inPicker(u"fileRow_p2.png"_s);
        QVERIFY(row);
        QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier,
            row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint(), 60);
        QTRY_VERIFY(!picker());
        QTRY_VERIFY(f->item(u"bindQrImage"_s));
        QCOMPARE(f->item(u"bindQrImage"_s)->property("path").toString(), file(u"p2.png"_s));
        QVERIFY(f->pageSnack().isEmpty());

        f->click(u"bindQrPicker"_s);
        QVERIFY(waitPopupOpened(window(), u"bindQrOptions"_s));
        QCOMPARE(f->text(u"pictureRemove"_s), u"移除收款码"_s);
        shot(u"binding_options"_s);
        f->click(u"pictureFromAlbum"_s);
        expectPicker(u"选择图片"_s, QString());
        // It starts where the last pick stood.
        QVERIFY(inPicker(u"fileRow_p3.png"_s));
        clickAt(inPicker(u"fileRow_p3.png"_s));
        key(Qt::Key_Escape);
        expectClosed(u"bindPayoutScreen"_s);
        QCOMPARE(f->item(u"bindQrImage"_s)->property("path").toString(), file(u"p2.png"_s));
    }

    // Photos for a moment: several at once, then only what is left of nine; Escape adds none and
    // leaves the page with its draft.
    void publishingPicksWhatIsLeftOfNine()
    {
        f->nav()->select(DeskSection::moments);
        QVERIFY(openInPanel(u"publishButton"_s, u"publishMomentScreen"_s));
        QQuickItem *page = f->item(u"publishMomentScreen"_s);
        auto *vm = qobject_cast<PublishMomentModel *>(page->property("model").value<QObject *>());
        QVERIFY(vm);
        // The photos' file names without their suffix (they are re-encoded), in order.
        const auto photos = [vm] {
            QStringList names;
            for (const DraftPhoto &photo : vm->photoList())
                names << QFileInfo(photo.fileName).completeBaseName();
            return names;
        };

        f->click(u"bigAddTile"_s);
        QVERIFY(waitPopupOpened(window(), u"photoSourceSheet"_s));
        f->click(u"sheet_album"_s);
        expectPicker(u"选择图片"_s, u"已选 0/9"_s);
        openFilesFolder();
        for (const char *name : {"p1.png", "p3.png", "p2.png"})
            clickAt(inPicker(u"fileRow_"_s + QString::fromLatin1(name)), 300);
        QCOMPARE(pickerText(u"filePickerCount"_s), u"已选 3/9"_s);
        shot(u"publishing"_s);
        clickAt(inPicker(u"filePickerAccept"_s));
        QTRY_VERIFY(!picker());
        QTRY_COMPARE(photos().size(), 3);
        QCOMPARE(photos(), QStringList({u"p1"_s, u"p3"_s, u"p2"_s}));

        // The page now holds a draft; its grid lays the new photos out.
        QTest::qWait(300);
        f->click(u"gridAddTile"_s);
        QVERIFY(waitPopupOpened(window(), u"photoSourceSheet"_s));
        f->click(u"sheet_album"_s);
        expectPicker(u"选择图片"_s, u"已选 0/6"_s);
        key(Qt::Key_Escape);
        expectClosed(u"publishMomentScreen"_s);
        QCOMPARE(photos().size(), 3);

        f->click(u"gridAddTile"_s);
        QVERIFY(waitPopupOpened(window(), u"photoSourceSheet"_s));
        f->click(u"sheet_album"_s);
        expectPicker(u"选择图片"_s, u"已选 0/6"_s);
        // A press, then the keyboard: Down moves, Space chooses, until there is no room left.
        clickAt(inPicker(u"fileRow_p4.png"_s));
        for (int i = 5; i <= 10; ++i) {
            key(Qt::Key_Down);
            key(Qt::Key_Space);
        }
        QCOMPARE(pickerText(u"filePickerCount"_s), u"已选 6/6"_s);
        QQuickItem *list = inPicker(u"filePickerList"_s);
        QCOMPARE(list->property("currentItem").value<QQuickItem *>()->objectName(), u"fileRow_p10.png"_s);
        QVERIFY(!inPicker(u"fileRow_p10.png"_s)->property("chosen").toBool());
        // Enter on a row for which there is no room answers the six.
        key(Qt::Key_Return);
        QTRY_VERIFY(!picker());
        QTRY_COMPARE(photos().size(), 9);
        QCOMPARE(photos().mid(3), QStringList({u"p4"_s, u"p5"_s, u"p6"_s, u"p7"_s, u"p8"_s, u"p9"_s}));
        QTest::qWait(200);
        QVERIFY(!showsText(u"退出此次编辑？"_s));
        QVERIFY(f->item(u"publishMomentScreen"_s));
    }

    // The thread view sends a file picked with the keyboard; Escape sends nothing.
    void threadViewPicksAFile()
    {
        const QString friendId = f->backend->addUser({.nickname = u"李雷"_s, .username = u"lilei"_s});
        f->backend->makeFriends(f->me, friendId);
        const QString chat = f->backend->createPrivateChat(f->me, friendId);
        f->nav()->select(DeskSection::chats);
        QTRY_VERIFY(f->im().chatById(chat));
        f->nav()->showChat(chat);
        QTRY_VERIFY(f->item(u"attachButton"_s));
        QTest::qWait(200);

        const auto openPicker = [this] {
            clickAt(f->item(u"attachButton"_s));
            QVERIFY(waitPopupOpened(window(), u"attachMenu"_s));
            f->click(u"attach_file"_s);
        };
        openPicker();
        expectPicker(u"选择文件"_s, QString());
        key(Qt::Key_Escape);
        expectClosed(u"attachButton"_s);
        QVERIFY(f->im().messagesForChat(chat).isEmpty());
        QVERIFY(f->toasts().isEmpty());

        openPicker();
        expectPicker(u"选择文件"_s, QString());
        openFilesFolder();
        // Every kind of file; the folder first, then the files by name.
        QQuickItem *list = inPicker(u"filePickerList"_s);
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        key(Qt::Key_Down);
        QCOMPARE(list->property("currentItem").value<QQuickItem *>()->objectName(), u"fileRow_notes.txt"_s);
        shot(u"thread"_s);
        key(Qt::Key_Return);
        QTRY_VERIFY(!picker());
        QTRY_COMPARE(f->im().messagesForChat(chat).size(), 1);
        QCOMPARE(f->im().messagesForChat(chat).constFirst().fileName, u"notes.txt"_s);
        QVERIFY(f->toasts().isEmpty());
    }

    // Every page picks through the window's picker; only the window's layer host holds a dialog.
    void noPageDeclaresAFileDialog()
    {
        const QStringList host{u"desktop/widgets/DialogHost.qml"_s, u"desktop/widgets/FilePickerPopup.qml"_s,
            u"desktop/widgets/SystemFileDialog.qml"_s};
        QStringList offenders;
        int read = 0;
        for (const char *folder : {"desktop", "mobile"}) {
            QDirIterator it(QStringLiteral(TAVRO_SOURCE_DIR "/") + QString::fromLatin1(folder), {u"*.qml"_s},
                QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString relative = QDir(QStringLiteral(TAVRO_SOURCE_DIR)).relativeFilePath(path);
                QFile qml(path);
                QVERIFY(qml.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(qml.readAll());
                ++read;
                static const QRegularExpression dialog(u"\\b(FileDialog|FolderDialog)\\s*\\{|QtQuick\\.Dialogs"_s);
                if (!host.contains(relative) && text.contains(dialog))
                    offenders << relative;
            }
        }
        QVERIFY(read > 0);
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(u", "_s)));
    }
};

QTEST_MAIN(TstPickersInPanel)
#include "tst_pickers_in_panel.moc"
