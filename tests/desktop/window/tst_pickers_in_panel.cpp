// The file dialog of a page hosted in the window's panel, in a real window: the dialog (Qt's own where
// the platform has none) stands above the panel and the page's sheet, a click at its middle reaches
// it, Escape closes it and leaves the panel with its page open, and all of that again the second time.
#include "desktop/account/account_fixture.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

TAVRO_IMPORT_QML_MODULES()

namespace {

// How a case reaches its picker: the section, the button there that opens the page in the panel, the
// page, the control on the page that opens the sheet of sources, the sheet and its album entry.
struct PickerCase {
    DeskSection::Value section;
    QString opener;
    QString page;
    QString sheetButton;
    QString sheet;
    QString entry;
};

} // namespace

Q_DECLARE_METATYPE(PickerCase)

class TstPickersInPanel : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountFixture> f;

    QQuickWindow *window() const { return f->shell->window(); }

    // Every object made by the window's items that inherits `className`, shown or not. Popups and
    // dialogs made by a page are children of the page's items, not of the window.
    QList<QObject *> madeByItems(const char *className) const
    {
        QList<QObject *> found;
        QList<QQuickItem *> items{window()->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            items += items.at(i)->childItems();
            for (QObject *o : items.at(i)->children()) {
                if (o->inherits(className) && !found.contains(o))
                    found << o;
            }
        }
        return found;
    }
    // The frames of the file dialogs shown now. Qt's stand-in dialog, used where the platform has
    // none, belongs to the window, not to the page's FileDialog.
    QList<QQuickItem *> shownDialogFrames() const
    {
        QList<QQuickItem *> frames;
        for (QObject *part : window()->findChildren<QObject *>()) {
            if (!part->inherits("QQuickFileDialogImpl") || !part->property("visible").toBool())
                continue;
            auto *content = part->property("contentItem").value<QQuickItem *>();
            if (content && content->parentItem())
                frames << content->parentItem();
        }
        return frames;
    }
    // The popup of that name while it shows, its transitions included.
    QObject *shownPopup(const QString &name) const
    {
        for (QObject *o : madeByItems("QQuickPopup")) {
            if (o->objectName() == name && o->property("visible").toBool())
                return o;
        }
        return nullptr;
    }
    // What a click at `point` of the window reaches: the topmost item there, children in the order they
    // are painted (by z, then as made), as the window delivers a press. (QQuickItem::childAt goes by
    // the order made alone, so it would see a popup at a lower z above a panel made before it.)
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
    QObject *panel() const
    {
        QQuickItem *nav = f->item(u"panelNavigator"_s);
        for (QObject *o : madeByItems("QQuickPopup")) {
            auto *content = o->property("contentItem").value<QQuickItem *>();
            if (nav && content && content->isAncestorOf(nav))
                return o;
        }
        return nullptr;
    }

private slots:
    void init()
    {
        f = std::make_unique<AccountFixture>();
        QVERIFY(f->start());
        // Keys reach a window's popups only while the window is the active one.
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }
    void cleanup() { f.reset(); }

    void dialogStandsAbovePanel_data()
    {
        QTest::addColumn<PickerCase>("c");
        QTest::newRow("profile avatar") << PickerCase{DeskSection::account, u"settingsEditProfile"_s,
            u"editProfileScreen"_s, u"editProfilePreview"_s, u"avatarOptions"_s, u"avatarFromAlbum"_s};
        QTest::newRow("moment photos") << PickerCase{DeskSection::moments, u"publishButton"_s,
            u"publishMomentScreen"_s, u"bigAddTile"_s, u"photoSourceSheet"_s, u"sheet_album"_s};
    }
    void dialogStandsAbovePanel()
    {
        QFETCH(PickerCase, c);
        f->nav()->select(c.section);
        QTRY_VERIFY(f->item(c.opener));
        f->click(c.opener);
        QTRY_VERIFY(f->item(c.page));
        QTRY_VERIFY(panel() && panel()->property("opened").toBool());
        const QRectF windowRect(QPointF(0, 0), window()->size());

        for (int round = 1; round <= 2; ++round) {
            const QString where = u"round %1"_s.arg(round);
            f->click(c.sheetButton);
            QTRY_VERIFY2(
                shownPopup(c.sheet) && shownPopup(c.sheet)->property("opened").toBool(), qPrintable(where));
            f->click(c.entry);
            QTRY_VERIFY2(shownDialogFrames().size() == 1, qPrintable(where));
            QQuickItem *frame = shownDialogFrames().constFirst();
            QTRY_COMPARE(frame->opacity(), 1.0);
            QTRY_VERIFY2(!shownPopup(c.sheet), qPrintable(where));

            const QRectF shown = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
            const QString at = where
                + u": %1,%2 %3x%4"_s.arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
            QVERIFY2(shown.width() >= 300 && shown.height() >= 300, qPrintable(at));
            QVERIFY2(windowRect.adjusted(-1, -1, 1, 1).contains(shown), qPrintable(at));
            QQuickItem *hit = itemAt(shown.center());
            QVERIFY2(hit == frame || frame->isAncestorOf(hit),
                qPrintable(at
                    + u": a click there reaches %1 %2"_s.arg(
                        QString::fromLatin1(hit->metaObject()->className()), hit->objectName())));
            if (const QString out = qEnvironmentVariable("TAVRO_SHOT_DIR"); !out.isEmpty())
                QVERIFY(window()->grabWindow().save(out + u"/picker_"_s + c.page + u".png"_s));

            QTest::keyClick(window(), Qt::Key_Escape);
            QTRY_VERIFY2(shownDialogFrames().isEmpty(), qPrintable(where));
            QTest::qWait(300); // a closing panel would be gone by now
            QVERIFY2(
                panel() && panel()->property("opened").toBool(), qPrintable(where + u": the panel closed"_s));
            QVERIFY(f->item(c.page));
        }
    }
};

QTEST_MAIN(TstPickersInPanel)
#include "tst_pickers_in_panel.moc"
