/*
 * Checks the desktop emoji panel in two ways: as QML in a small window, through clicks and keys,
 * and as a bare DesktopEmojiPanelModel for the rules of the recent list and of hovering. Each test
 * gets a temporary key-value store, which has to exist before a panel or model is made. Picks
 * travel from a cell through the panel's signal into the harness's log and also into the stored
 * list, and the tests compare both with what the strip shows.
 */
#include "desktop/chats/desktop_emoji_panel_model.h"
#include "mobile/core/constants/emoji_data.h"
#include "support/qml_test_support.h"
#include "support/temp_key_value_store.h"

#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

namespace {

// The tests read and write the stored list under this key directly, so it must match the key the
// model uses.
const QString kKey = QStringLiteral("desktop_recent_emojis");

// The window logs what the panel emits. Arrays are replaced with concat() rather than changed in
// place, so that the properties notify. The close handler sets open to false, which makes the
// Loader destroy the panel; setting it back to true creates a new one.
const QByteArray kHarness = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    id: window
    width: 600
    height: 500
    visible: true
    property var picks: []
    property var closes: []
    property bool open: true
    TextField { id: composer; objectName: "composer"; y: 400; width: 200 }
    Loader {
        id: loader
        active: window.open
        sourceComponent: DesktopEmojiPanel {
            objectName: "panel"
            onPick: function (emoji) { window.picks = window.picks.concat([emoji]) }
            onClose: function (refocus) { window.closes = window.closes.concat([refocus]); window.open = false }
        }
    }
}
)QML";

} // namespace

class TstDesktopEmojiPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<TempKeyValueStore> store;
    // Declared after the store so that it is destroyed before it, the same order as in cleanup().
    std::unique_ptr<QmlWindow> w;

    bool show()
    {
        w = std::make_unique<QmlWindow>();
        return w->load(kHarness);
    }
    QStringList picks() const { return w->root()->property("picks").toStringList(); }
    // Walks the strip's cells by index and stops at the first name not found, so it returns an
    // empty list when there is no strip.
    QStringList recentsShown() const
    {
        QStringList out;
        for (int i = 0; QQuickItem *cell = w->item(QStringLiteral("emojiCell_r%1").arg(i)); ++i)
            out << cell->childItems().first()->property("text").toString();
        return out;
    }
    QQuickItem *gridCell(int i) const { return w->item(QStringLiteral("emojiCell_g%1").arg(i)); }

private slots:
    void init() { store = std::make_unique<TempKeyValueStore>(); }
    void cleanup()
    {
        // The window goes first, so that nothing in the panel outlives the store.
        w.reset();
        store.reset();
    }

    void firstPickShowsTheStrip()
    {
        QVERIFY(show());
        // With nothing stored the strip is not created at all; the first pick brings it up.
        QVERIFY(!w->item(QStringLiteral("recentStrip")));
        QVERIFY(w->item(QStringLiteral("panel"))->hasActiveFocus());
        w->click(gridCell(2));
        QCOMPARE(picks(), QStringList{"😂"});
        QTRY_VERIFY(w->item(QStringLiteral("recentStrip")));
        QCOMPARE(recentsShown(), QStringList{"😂"});
        QCOMPARE(store->store().list(kKey), QStringList{"😂"});
        // The panel stays open after a pick.
        QVERIFY(w->item(QStringLiteral("panel")));
    }

    void repeatedPickMovesToFront()
    {
        QVERIFY(show());
        w->click(gridCell(0));
        w->click(gridCell(1));
        // The third pick repeats the first emoji. The pick log keeps all three, while the recents
        // keep one entry per emoji and move it to the front.
        w->click(gridCell(0));
        QCOMPARE(picks(), (QStringList{"😀", "😁", "😀"}));
        QTRY_COMPARE(recentsShown(), (QStringList{"😀", "😁"}));
        QCOMPARE(store->store().list(kKey), (QStringList{"😀", "😁"}));
        // Picking from the strip works as from the grid.
        w->click(w->item(QStringLiteral("emojiCell_r1")));
        QTRY_COMPARE(recentsShown(), (QStringList{"😁", "😀"}));
    }

    void capOfSixteen()
    {
        DesktopEmojiPanelModel model;
        const QStringList all = EmojiData::all();
        // Seventeen picks, 0 to 16, against a limit of sixteen: the newest comes first, so 16 down
        // to 1 remain and entry 0 drops out.
        for (int i = 0; i < 17; ++i)
            model.pick(all[i]);
        QStringList expected;
        for (int i = 16; i >= 1; --i)
            expected << all[i];
        QCOMPARE(model.recents(), expected);
        QCOMPARE(store->store().list(kKey), expected);
    }

    // Stored entries that are not in the table are left out (and stay stored until the next pick);
    // at most 16 come back, in stored order.
    void loadingFilters()
    {
        // The list holds 3 + 20 = 23 entries. Two are unknown, which leaves 21, and the limit cuts
        // these to 16: "😀" followed by all[10] to all[24].
        QStringList stored{"🦄", "😀", "x"};
        const QStringList all = EmojiData::all();
        for (int i = 10; i < 30; ++i)
            stored << all[i];
        store->store().setList(kKey, stored);
        DesktopEmojiPanelModel model;
        QCOMPARE(model.recents().size(), 16);
        QCOMPARE(model.recents().first(), QStringLiteral("😀"));
        QCOMPARE(model.recents().at(1), all[10]);
        // Loading only filters what is shown; it must not write the shortened list back.
        QCOMPARE(store->store().list(kKey), stored);
        // The list is the computer's, not a user's: the same one comes back after a restart.
        model.pick(QStringLiteral("🐱"));
        store->reopen();
        // A new model has no memory of the pick, so the emoji can come only from the reopened
        // store.
        DesktopEmojiPanelModel again;
        QCOMPARE(again.recents().first(), QStringLiteral("🐱"));
    }

    void hoverKeys()
    {
        DesktopEmojiPanelModel model;
        model.hoverEnter(QStringLiteral("g1"));
        model.hoverEnter(QStringLiteral("g2"));
        // The cell left last is no longer the hovered one: its leave must not clear the new hover.
        model.hoverLeave(QStringLiteral("g1"));
        QCOMPARE(model.hoveredKey(), QStringLiteral("g2"));
        // This time the key is the hovered one, so leaving does clear it.
        model.hoverLeave(QStringLiteral("g2"));
        QCOMPARE(model.hoveredKey(), QString());
    }

    void categoriesAndEscape()
    {
        QVERIFY(show());
        QStringList tabs;
        for (int i = 0; i < 4; ++i)
            tabs << w->item(QStringLiteral("categoryTab%1").arg(i))
                        ->findChild<QQuickItem *>(QStringLiteral("categoryTabEmoji"))
                        ->property("text")
                        .toString();
        QCOMPARE(tabs, (QStringList{"😀", "👍", "❤️", "🎉"}));

        w->click(w->item(QStringLiteral("categoryTab3")));
        // The tab swaps the grid's contents, and cell indexes start at 0 again within the new
        // category.
        QTRY_COMPARE(w->item(QStringLiteral("emojiGrid"))->property("count").toInt(), 25);
        w->click(gridCell(0));
        QCOMPARE(picks(), QStringList{"🎉"});
        QVERIFY(w->item(QStringLiteral("panel")));

        // Other keys are left alone; Escape asks to close and give the focus back.
        w->key(Qt::Key_A);
        QVERIFY(w->root()->property("closes").toList().isEmpty());
        w->key(Qt::Key_Escape);
        // The single true is the refocus argument: closing by key asks for the focus to go back.
        QCOMPARE(w->root()->property("closes").toList(), QVariantList{true});
        QTRY_VERIFY(!w->item(QStringLiteral("panel")));

        // A new opening starts at the first category again, with the recents from the store.
        w->root()->setProperty("open", true);
        QTRY_VERIFY(w->item(QStringLiteral("panel")));
        // The count tells the categories apart: 87 cells here against 25 for the tab chosen
        // before.
        QCOMPARE(w->item(QStringLiteral("emojiGrid"))->property("count").toInt(), 87);
        QCOMPARE(recentsShown(), QStringList{"🎉"});
    }
};

QTEST_MAIN(TstDesktopEmojiPanel)
#include "tst_desktop_emoji_panel.moc"
