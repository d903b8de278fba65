/*
 * Loads small pieces of QML into a real window and checks what the chat widgets show and how they
 * answer clicks and keys. Each case calls show(), which wraps the snippet in the view harness,
 * then finds items by objectName and reads their properties. Handlers in the snippets call
 * window.note, and events() returns those notes in order. Changes that may arrive later are
 * awaited with the QTRY macros before anything that depends on them is read.
 */
#include "mobile/core/api/media_address.h"
#include "view_harness.h"

#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

class TstChatViews : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlWindow> w;

    // Replaces the window, so a test may call it several times, each time with a new root and its
    // own event list. Item pointers taken from the previous window must not be used afterwards.
    // The result has to be checked, since the lookups that follow need a loaded scene.
    bool show(const QByteArray &body)
    {
        w = std::make_unique<QmlWindow>();
        return w->load(viewHarness(body));
    }
    // Read afresh on each call, which lets QTRY_COMPARE repeat it until a note arrives.
    QStringList events() const { return w->root()->property("events").toStringList(); }

private slots:
    // Runs once before all tests. The base address stays set for the whole run, and avatarSource
    // relies on it to complete "/uploads/a.png".
    void initTestCase()
    {
        muteImageLoadWarnings();
        media::setBaseUrl(QStringLiteral("https://im.example.com"));
    }
    // Also runs after a failed check, so no window is left over to influence the next case or row.
    void cleanup() { w.reset(); }

    // The line has a fixed priority: typing wins over a draft, and a draft wins over the preview.
    // A draft of blanks counts as none, and the draft label appears only when the draft itself is
    // shown.
    void tileSecondLine_data()
    {
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("draftLabel");
        QTest::addColumn<bool>("presence");

        QTest::newRow("preview") << QByteArray("previewText: \"你: 好\"; presenceText: \"在线\"") << "你: 好"
                                 << false << true;
        QTest::newRow("blank draft ignored")
            << QByteArray("previewText: \"p\"; draft: \"   \"") << "p" << false << false;
        QTest::newRow("draft trimmed")
            << QByteArray("previewText: \"p\"; draft: \"  词 \"") << "词" << true << false;
        QTest::newRow("typing over draft") << QByteArray("typing: true; draft: \"d\"; presenceText: \"在线\"")
                                           << "正在输入..." << false << false;
        QTest::newRow("typing text") << QByteArray("typing: true; typingText: \"小王正在输入...\"")
                                     << "小王正在输入..." << false << false;
        // Looks like an HTML picture on purpose. As plain text it is shown letter by letter, while
        // rich text would interpret it and try to fetch the picture.
        QTest::newRow("markup stays text") << QByteArray("previewText: \"<img src='http://x/y.png'>\"")
                                           << "<img src='http://x/y.png'>" << false << false;
    }

    void tileSecondLine()
    {
        QFETCH(QByteArray, props);
        QFETCH(QString, line);
        QFETCH(bool, draftLabel);
        QFETCH(bool, presence);
        // The row's properties are pasted in as QML source, so each must be complete QML, with
        // separators between several of them.
        QVERIFY(show("ChatListTile { width: 340; title: \"张三\"; initials: \"张\"; " + props + " }"));
        QCOMPARE(textOf(*w, "tileLine"), line);
        // item() gives null when nothing is found, so comparing with nullptr tests presence and
        // absence with the same line.
        QCOMPARE(w->item(QStringLiteral("tileDraftLabel")) != nullptr, draftLabel);
        QCOMPARE(w->item(QStringLiteral("tilePresence")) != nullptr, presence);
        QCOMPARE(w->item(QStringLiteral("tileLine"))->property("textFormat").toInt(), int(Qt::PlainText));
    }

    void tileMarksAndBadge()
    {
        // The badge's count is capped like unread texts elsewhere, and its colour follows muting:
        // grey on this muted tile, blue on the next one.
        QVERIFY(show("ChatListTile { width: 340; title: \"群\"; isGroup: true; pinned: true; muted: true; "
                     "timeText: \"昨天\"; unreadCount: 100 }"));
        QCOMPARE(textOf(*w, "tileTime"), QStringLiteral("昨天"));
        QVERIFY(w->item(QStringLiteral("pinMark")));
        QVERIFY(w->item(QStringLiteral("muteMark")));
        QCOMPARE(textOf(*w, "unreadBadgeText"), QStringLiteral("99+"));
        QCOMPARE(
            w->item(QStringLiteral("unreadBadge"))->property("color").value<QColor>(), QColor(0xFF9E9E9E));
        // A group shows its icon and no presence dot.
        QVERIFY(w->item(QStringLiteral("avatarIcon")));
        QVERIFY(!w->item(QStringLiteral("avatarInitials")));
        QVERIFY(!w->item(QStringLiteral("presenceDot")));

        // A single chat that is not pinned is the counterpart: the pin mark is gone and the
        // presence dot is there.
        QVERIFY(show("ChatListTile { width: 340; title: \"a\"; unreadCount: 5 }"));
        QCOMPARE(
            w->item(QStringLiteral("unreadBadge"))->property("color").value<QColor>(), QColor(0xFF3390EC));
        QVERIFY(!w->item(QStringLiteral("pinMark")));
        QVERIFY(w->item(QStringLiteral("presenceDot")));

        // Notifications turned off remove the badge altogether even with five unread, whereas
        // muting only turns it grey. A count of zero removes it as well.
        QVERIFY(show("ChatListTile { width: 340; title: \"a\"; unreadCount: 5; notificationsOn: false }"));
        QVERIFY(!w->item(QStringLiteral("unreadBadge")));
        QVERIFY(show("ChatListTile { width: 340; title: \"a\"; unreadCount: 0 }"));
        QVERIFY(!w->item(QStringLiteral("unreadBadge")));
    }

    void tileTap()
    {
        QVERIFY(show("ChatListTile { objectName: \"tile\"; width: 340; title: \"a\"; onTapped: "
                     "window.note(\"tap\") }"));
        // The note may be added after the click returns, so the list is awaited, not read at once.
        w->click(w->item(QStringLiteral("tile")));
        QTRY_COMPARE(events(), QStringList{"tap"});
    }

    // A draft that comes and goes moves the line past its label and back; the label's width is its
    // own, so no change of the line is a binding loop (which fails the test).
    void tileDraftComesAndGoes()
    {
        QVERIFY(show("ChatListTile { objectName: \"tile\"; width: 340; title: \"张三\"; previewText: \"p\" }"));
        QObject *tile = w->root()->findChild<QObject *>(QStringLiteral("tile"));
        // Taken once and used through all rounds, so the line has to remain the same item while
        // the label beside it is created and removed.
        QQuickItem *line = w->item(QStringLiteral("tileLine"));
        QCOMPARE(line->x(), 0.0);
        for (int i = 0; i < 3; ++i) {
            tile->setProperty("draft", QStringLiteral("词"));
            QTRY_VERIFY(w->item(QStringLiteral("tileDraftLabel")));
            QVERIFY(w->item(QStringLiteral("tileDraftLabel"))->width() > 0);
            // The line starts exactly where the label ends, with no gap. The width was checked to
            // be above zero just before, or two zeros would satisfy this comparison.
            QCOMPARE(line->x(), w->item(QStringLiteral("tileDraftLabel"))->width());
            QCOMPARE(textOf(*w, "tileLine"), QStringLiteral("词"));
            tile->setProperty("draft", QString());
            QTRY_VERIFY(!w->item(QStringLiteral("tileDraftLabel")));
            QCOMPARE(line->x(), 0.0);
        }
    }

    void banner()
    {
        // The model lists the newest notice first. The banner only reports a dismissal; the
        // handler here removes the row itself, matching by messageId, and stops at once because
        // the removal shifts the remaining indexes.
        QVERIFY(show(R"(
            IncomingChatBanner {
                id: banner
                objectName: "banner"
                width: 360
                notices: ListModel {
                    ListElement { messageId: "m3"; conversationId: "c3"; title: "三"; preview: "p3" }
                    ListElement { messageId: "m2"; conversationId: "c2"; title: "二"; preview: "p2" }
                    ListElement { messageId: "m1"; conversationId: "c1"; title: "一"; preview: "p1" }
                }
                onDismiss: function (id) {
                    window.note("dismiss " + id)
                    for (let i = 0; i < notices.count; ++i) {
                        if (notices.get(i).messageId === id) {
                            notices.remove(i)
                            break
                        }
                    }
                }
                onOpen: function (chat) { window.note("open " + chat) }
            })"));
        // Rows are numbered from 0, so finding noticeRow2 means that all three notices are shown.
        // Its disappearance after the first dismissal shows that two are left.
        QVERIFY(w->item(QStringLiteral("noticeRow2")));
        QCOMPARE(textOf(*w, "noticeTitle"), QStringLiteral("三"));

        // Several rows carry a close button of this name; the lookup gives the top one, as the
        // dismissal of m3 confirms.
        w->click(w->item(QStringLiteral("noticeClose")));
        QTRY_COMPARE(events(), QStringList{"dismiss m3"});
        QTRY_VERIFY(!w->item(QStringLiteral("noticeRow2")));
        QCOMPARE(textOf(*w, "noticeTitle"), QStringLiteral("二"));
        // The replaced rows linger until the next deferred delete, which qWait runs.
        QTest::qWait(20);

        // A tap on the row dismisses first, then opens.
        QQuickItem *row = w->item(QStringLiteral("noticeRow0"));
        // Clicks at a scene position 60 px into the row and halfway down, to hit the row itself
        // and not its close button, which would dismiss without opening.
        w->click(row->mapToScene(QPointF(60, row->height() / 2)));
        QTRY_COMPARE(events(), (QStringList{"dismiss m3", "dismiss m2", "open c2"}));

        QObject *banner = w->root()->findChild<QObject *>(QStringLiteral("banner"));
        // Called by name through the meta-object, since the C++ class behind ListModel is not part
        // of Qt's public interface.
        QMetaObject::invokeMethod(banner->property("notices").value<QObject *>(), "clear");
        QTRY_COMPARE(banner->property("height").toDouble(), 0.0);
        // The banner object still exists, as its height has just been read, but once empty it is
        // no longer found as a shown item.
        QVERIFY(!w->item(QStringLiteral("banner")));
    }

    void hint_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("7") << 7 << "7条新消息";
        QTest::newRow("99") << 99 << "99条新消息";
        QTest::newRow("100") << 100 << "99+条新消息";
    }

    void hint()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        // The texts have the same limit as newMessageHintText, checked here as they reach the
        // screen. The up flag selects the arrow's icon name.
        QVERIFY(show("NewMessageHint { objectName: \"hint\"; up: true; count: " + QByteArray::number(count)
            + "; onTapped: window.note(\"hint\") }"));
        QCOMPARE(textOf(*w, "hintText"), text);
        QCOMPARE(w->item(QStringLiteral("hintArrow"))->property("name").toString(),
            QStringLiteral("arrow_upward"));
        w->click(w->item(QStringLiteral("hint")));
        QTRY_COMPARE(events(), QStringList{"hint"});
    }

    // A path on the server is completed with the base address set in initTestCase, and a full
    // https address stays as it is. An empty avatar and a network share both give an empty source,
    // so no picture is requested for them.
    void avatarSource_data()
    {
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("source");
        QTest::newRow("uploads") << "/uploads/a.png"
                                 << "https://im.example.com/uploads/a.png";
        QTest::newRow("https") << "https://cdn.example.org/b.png"
                               << "https://cdn.example.org/b.png";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("network share") << "\\\\host\\share\\a.png"
                                       << "";
    }

    void avatarSource()
    {
        QFETCH(QString, avatar);
        QFETCH(QString, source);
        // Each backslash is doubled again because the value becomes a QML string literal;
        // otherwise QML would read the share's backslashes as escapes and the avatar would get a
        // different text.
        QVERIFY(show("UserAvatar { objectName: \"a\"; size: 52; initials: \"张\"; avatar: \""
            + avatar.toUtf8().replace("\\", "\\\\") + "\" }"));
        // The false argument widens the search to items that are not visible, which a picture with
        // an empty source may be.
        QQuickItem *picture = w->item(QStringLiteral("avatarPicture"), false);
        QCOMPARE(picture->property("source").toUrl().toString(), source);
        QCOMPARE(w->item(QStringLiteral("a"))->width(), 52.0);
    }

    // A picture that cannot be loaded, and a local file that does not exist, leave the initials on the
    // colour: each avatar is looked at by itself.
    void avatarFallsBack()
    {
        // The remote picture points to a port on the local machine where no server is expected, so
        // loading fails without needing a network.
        QVERIFY(show("Column { "
                     "UserAvatar { objectName: \"remote\"; size: 40; initials: \"AB\"; "
                     "avatar: \"http://127.0.0.1:9/x.png\" } "
                     "UserAvatar { objectName: \"local\"; size: 40; initials: \"CD\"; "
                     "avatar: \"/no/such/file.png\" } }"));
        const QList<std::pair<QString, QString>> avatars{
            {QStringLiteral("remote"), QStringLiteral("AB")}, {QStringLiteral("local"), QStringLiteral("CD")}};
        for (const auto &[name, initials] : avatars) {
            QQuickItem *avatar = w->item(name);
            QVERIFY(avatar);
            // Searches inside one avatar only. Both contain items with the same names, and a
            // search of the whole window could check the first one twice.
            QQuickItem *picture = QmlWindow::find(avatar, QStringLiteral("avatarPicture"), false);
            QVERIFY(picture);
            // Loading over the network ends later, so the error is awaited first; checked too
            // early, the picture would be invisible merely because it was still loading.
            if (name == QStringLiteral("remote"))
                QTRY_COMPARE(picture->property("status").toInt(), 3 /* Image.Error */);
            QVERIFY2(!picture->isVisible(), qPrintable(name));
            QQuickItem *fallback = QmlWindow::find(avatar, QStringLiteral("avatarFallback"), true);
            QVERIFY2(fallback, qPrintable(name));
            QQuickItem *letters = QmlWindow::find(avatar, QStringLiteral("avatarInitials"), true);
            QVERIFY2(letters, qPrintable(name));
            QCOMPARE(letters->property("text").toString(), initials);
        }
    }

    // Being online is not enough: the dot needs showPresence, and online then only picks green
    // over grey. The empty colour in the first row is a filler that is never compared.
    void presenceDot_data()
    {
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QColor>("color");
        QTest::newRow("online without presence") << QByteArray("online: true") << false << QColor();
        QTest::newRow("offline") << QByteArray("showPresence: true") << true << QColor(0xFF9E9E9E);
        QTest::newRow("online") << QByteArray("showPresence: true; online: true") << true
                                << QColor(0xFF4CAF50);
    }

    void presenceDot()
    {
        QFETCH(QByteArray, props);
        QFETCH(bool, shown);
        QFETCH(QColor, color);
        QVERIFY(show("UserAvatar { size: 40; initials: \"A\"; " + props + " }"));
        QQuickItem *dot = w->item(QStringLiteral("presenceDot"));
        QCOMPARE(dot != nullptr, shown);
        if (dot) {
            QCOMPARE(dot->property("color").value<QColor>(), color);
            // The dot scales with the avatar: 23 percent of 40 gives 9.2 px.
            QCOMPARE(dot->width(), 40 * 0.23);
        }
    }

    void emptyState()
    {
        QVERIFY(show("EmptyState { anchors.fill: parent; icon: \"forum\"; title: \"选择一个会话\" }"));
        QCOMPARE(textOf(*w, "emptyStateTitle"), QStringLiteral("选择一个会话"));
        // Without a subtitle there is no item for it; the second load supplies one and finds its
        // text.
        QVERIFY(!w->item(QStringLiteral("emptyStateSubtitle")));
        QVERIFY(show("EmptyState { anchors.fill: parent; icon: \"forum\"; title: \"t\"; subtitle: "
                     "\"在左侧打开聊天\" }"));
        QCOMPARE(textOf(*w, "emptyStateSubtitle"), QStringLiteral("在左侧打开聊天"));
    }

    void searchField()
    {
        // The brackets in the note make a lone blank visible in the recorded events.
        QVERIFY(show("SearchField { objectName: \"search\"; width: 300; hint: \"搜索\"; "
                     "onChanged: function (text) { window.note(\"[\" + text + \"]\") } }"));
        QQuickItem *field = w->item(QStringLiteral("search"));
        // The field must not take the focus by itself. Keys are sent to the window and reach the
        // item in focus, so the click has to come first.
        QVERIFY(!field->hasActiveFocus());
        w->click(field);
        QTest::keyClick(w->window(), Qt::Key_Space);
        QTest::keyClick(w->window(), Qt::Key_A);
        // Each key reports the whole text so far, and the leading blank is kept: "[ ]" and then "[
        // a]".
        QTRY_COMPARE(events(), (QStringList{"[ ]", "[ a]"}));
    }
};

// Unlike the tests of pure text rules, these need a GUI application, because they open windows and
// send input to them.
QTEST_MAIN(TstChatViews)
#include "tst_chat_views.moc"
