/*
 * Drives the moments page with real taps over a stateful fake server, then checks both what the
 * window shows and what the server has stored. Before each test init seeds the posts, signs in and
 * shows the page. The tests find cards and controls by object name, answer questions through the
 * shared ask dialog, and wait for the server's record or the item to change. The last test works
 * on a model of its own, so that it can destroy it while requests run.
 */
#include "desktop/moments/moments_workspace_model.h"
#include "support/commit_text.h"
#include "support/page_session.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <qcoro/qcorotask.h>

TAVRO_IMPORT_QML_MODULES()

namespace {

// vm() finds the page by the object name "workspace", so that name must stay. The dialog host is
// needed because comments, replies and deletions all ask through dialogs.
const QByteArray kHarness = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    width: 900
    height: 760
    visible: true
    Navigator {
        objectName: "rootNavigator"
        anchors.fill: parent
        initialItem: MomentsWorkspace { objectName: "workspace" }
    }
    DialogHost { objectName: "dialogs" }
}
)QML";

} // namespace

// The moments section over the stateful server, as the signed-in user sees and uses it.
class TstMomentsWorkspace : public QObject, PageSession {
    Q_OBJECT

    QString me, lin, wang;
    // Ids of the two posts added last, set anew by init. They name the card in the window and the
    // record on the server.
    QString linPost, myPost;

    // Usable only once init has shown the harness, since the lookup expects the page to exist.
    MomentsWorkspaceModel *vm() const
    {
        return w->root()->findChild<QObject *>("workspace")->property("model").value<MomentsWorkspaceModel *>();
    }
    QQuickItem *card(const QString &postId) const { return w->item("momentCard_" + postId); }
    // Searches below one card, because cards share button names and a search of the whole window
    // could hit another post. Gives null while the card does not exist, so it can be polled.
    QQuickItem *inCard(const QString &postId, const char *name) const
    {
        QQuickItem *c = card(postId);
        return c ? c->findChild<QQuickItem *>(name) : nullptr;
    }
    QObject *askDialog() const { return w->root()->findChild<QObject *>("askDialog"); }
    // Fills in and sends the question that is already being opened. It returns only once the
    // dialog is no longer visible, so that the next tap in a test lands on the page and not on a
    // closing dialog.
    void answer(const QString &text)
    {
        QTRY_VERIFY(askDialog()->property("opened").toBool());
        QTRY_VERIFY(w->item("askField"));
        w->item("askField")->setProperty("text", text);
        w->click(w->item("askSend"));
        QTRY_VERIFY(!askDialog()->property("visible").toBool());
    }

private slots:
    void init()
    {
        QVERIFY(startBackend());
        me = backend->addUser({.nickname = "陈晓明", .username = "demo"});
        lin = backend->addUser({.nickname = "林雨桐", .username = "lin"});
        wang = backend->addUser({.nickname = "王浩然", .username = "wang"});
        backend->makeFriends(me, lin);
        backend->makeFriends(me, wang);
        // These 58 and the two named posts make 60, ten more than the 50 that init waits for,
        // which leaves older posts to page in. The named ones are added last, and linPost's card
        // is expected without scrolling.
        for (int i = 0; i < 58; ++i)
            backend->addMoment(i % 2 ? wang : lin, {.content = QStringLiteral("旧动态 %1").arg(i)});
        myPost = backend->addMoment(me, {.content = "我的动态"});
        linPost = backend->addMoment(lin, {.content = "西山的日落"});
        backend->commentMoment(linPost, wang, "好看");

        QCOMPARE(signIn(), std::nullopt);
        // The first posts must be in before the page is shown, so every test starts from the same
        // 50 rows.
        QTRY_COMPARE(im->moments().size(), 50);
        QVERIFY(show(kHarness));
        QTRY_VERIFY(card(linPost));
    }
    void cleanup() { stopSession(); }

    void pagingAtTheBottom()
    {
        // Watches the feed for the whole test and fails it if rows are inserted or announced
        // inconsistently while pages arrive.
        QAbstractItemModelTester tester(vm()->feed(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto *list = qobject_cast<QQuickItem *>(w->item("momentsList"));
        QVERIFY(list);
        // Moving to the end fetches the older posts once; the next movement near the end finds nothing more.
        for (int i = 0; i < 40 && vm()->feed()->rowCount() < 60; ++i) {
            // The height is read again on each pass because it grows as rows come in. The loop
            // gives up after 40 passes of 20 ms, about 0.8 s, and the comparison below goes on
            // waiting.
            list->setProperty("contentY", list->property("contentHeight").toDouble());
            QTest::qWait(20);
        }
        QTRY_COMPARE(vm()->feed()->rowCount(), 60);
        QTRY_VERIFY(!vm()->olderLoading());
        // Either is enough: the provider knows it has reached the end, or the server was asked for
        // posts at least twice.
        QVERIFY(im->momentsAtEnd() || server->count("GET", "/api/v1/moments") >= 2);
    }

    // A thumbnail opens the viewer in the window's panel with that picture; a grey box (an entry that
    // is neither an address nor a file) opens nothing.
    void pictureOpensTheViewer()
    {
        QImage png(8, 8, QImage::Format_RGB32);
        png.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        png.save(&buffer, "PNG");
        const QString picture = backend->storeUpload("sunset.png", bytes, true);
        // The position in this list gives the thumbnail its name: the unusable entry is
        // momentImage_0, the stored picture momentImage_1.
        const QString post = backend->addMoment(lin, {.content = "带图的动态", .images = {"no-such-file.jpg", picture}});
        // The post was added on the server after the first load, so the feed has to be refreshed
        // to show it.
        QCOMPARE(QCoro::waitFor(im->pullRefreshMoments()), std::nullopt);
        QTRY_VERIFY(card(post));

        // The only post with pictures, so the thumbnails' names are unique in the window.
        QTRY_VERIFY(w->item("momentImage_1"));
        w->click(w->item("momentImage_0"));
        // Something that must not happen cannot be polled for, so the viewer gets 100 ms to appear
        // before its absence is checked.
        QTest::qWait(100);
        QVERIFY(!w->item("imageViewerScreen"));

        w->click(w->item("momentImage_1"));
        QTRY_VERIFY(w->item("imageViewerScreen"));
        // The stored picture's address is relative; the viewer must have the server's base address
        // in front of it.
        QCOMPARE(w->item("imageViewerScreen")->property("source").toString(), server->baseUrl() + picture);
    }

    void likeShowsTheServersAnswer()
    {
        // Both spies are attached before the tap, so a change made at once would be counted as
        // well as one made on the answer.
        QSignalSpy changed(vm()->feed(), &QAbstractItemModel::dataChanged);
        QSignalSpy removed(vm()->feed(), &QAbstractItemModel::rowsRemoved);
        QCOMPARE(inCard(linPost, "likeButton")->property("text").toString(), "♡ 赞");
        w->click(inCard(linPost, "likeButton"));
        QTRY_COMPARE(inCard(linPost, "likeButton")->property("text").toString(), "❤ 已赞");
        QVERIFY(backend->moment(linPost)->likedBy.contains(me));
        // One card changed; nothing else moved.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(removed.count(), 0);
    }

    void commentAndReply()
    {
        w->click(inCard(linPost, "commentButton"));
        answer("  真美  ");
        // Two, because init already left one comment by wang. The blanks around the text are gone
        // in the stored one.
        QTRY_COMPARE(backend->moment(linPost)->comments.size(), 2);
        QCOMPARE(backend->moment(linPost)->comments.last().content, "真美");

        // A tap on a comment line answers its author.
        const QString wangComment = backend->moment(linPost)->comments.first().id;
        QTRY_VERIFY(w->item("commentLine_" + wangComment));
        w->click(w->item("commentLine_" + wangComment));
        QTRY_VERIFY(askDialog()->property("opened").toBool());
        QCOMPARE(askDialog()->property("title").toString(), "回复 王浩然");
        answer("谢谢");
        QTRY_COMPARE(backend->moment(linPost)->comments.size(), 3);
        // The reply goes to wang, who wrote the tapped line, and not to lin, who owns the post.
        QCOMPARE(backend->moment(linPost)->comments.last().replyToUserId, wang);

        // Blanks send nothing.
        w->click(inCard(linPost, "commentButton"));
        answer("   ");
        QTest::qWait(100);
        QCOMPARE(backend->moment(linPost)->comments.size(), 3);
    }

    // "Up to three lines" is the field's height: a comment of more lines, typed with Return, scrolls
    // inside the field with the caret in view and is posted whole, emoji and all.
    void longCommentIsPostedWhole()
    {
        w->click(inCard(linPost, "commentButton"));
        QTRY_VERIFY(askDialog()->property("opened").toBool());
        QQuickItem *field = w->item("askField");
        QQuickItem *area = field->property("area").value<QQuickItem *>();
        QVERIFY(area);
        // The keys below go to whatever has the focus, so typing must wait until the text area
        // holds it.
        QTRY_VERIFY(area->hasActiveFocus());
        QString typed;
        for (int line = 1; line <= 6; ++line) {
            commitText(w->window(), QStringLiteral("line%1").arg(line));
            // Inserting at the current length appends. The emoji takes two UTF-16 units, so
            // "line1🌸" is 7 long and the next line starts at 8, after the Return.
            QVERIFY(QMetaObject::invokeMethod(area, "insert", Q_ARG(int, area->property("length").toInt()),
                Q_ARG(QString, QStringLiteral("🌸"))));
            typed += QStringLiteral("line%1🌸").arg(line);
            if (line < 6) {
                w->key(Qt::Key_Return);
                typed += u'\n';
            }
        }
        QCOMPARE(field->property("text").toString(), typed);
        // Rounding up and the half pixel allow for fractional line heights: at 19.4 three lines
        // are 58.2, so up to 59.5 passes.
        QVERIFY(field->height() <= std::ceil(field->property("lineHeight").toReal() * 3) + 0.5);
        // The caret is given in the area's own coordinates, and the area scrolls inside the field,
        // so it is mapped before the two are compared.
        const QRectF caret = area->mapRectToItem(field, area->property("cursorRectangle").toRectF());
        QVERIFY2(QRectF(QPointF(0, 0), field->size()).contains(caret), qPrintable(QString::number(caret.y())));
        w->click(w->item("askSend"));
        QTRY_COMPARE(backend->moment(linPost)->comments.size(), 2);
        QCOMPARE(backend->moment(linPost)->comments.last().content, typed);
    }

    void deleteAsksFirst()
    {
        QTRY_VERIFY(inCard(myPost, "deleteButton"));
        // The button exists on another user's card too, but hidden, so visibility is what counts.
        QVERIFY(!inCard(linPost, "deleteButton")->isVisible());
        w->click(inCard(myPost, "deleteButton"));
        QTRY_VERIFY(w->item("confirmAccept"));
        QCOMPARE(w->item("confirmTitle")->property("text").toString(), "删除动态");
        w->click(w->item("confirmCancel"));
        // The first question must be gone before the second is asked, or the taps below land on the
        // closing one.
        QTRY_VERIFY(!w->item("confirmAccept"));
        QTest::qWait(100);
        QVERIFY(backend->moment(myPost));

        w->click(inCard(myPost, "deleteButton"));
        QTRY_VERIFY(w->item("confirmAccept"));
        w->click(w->item("confirmAccept"));
        QTRY_VERIFY(!backend->moment(myPost));
        QTRY_VERIFY(!card(myPost));
    }

    void failureIsToasted()
    {
        // This scripted failure answers the like in place of the stateful server.
        server->on("POST", "/api/v1/moments/" + linPost + "/like", FakeReply::fail(1, QStringLiteral("操作太频繁")));
        w->click(inCard(linPost, "likeButton"));
        QTRY_COMPARE(toast(), "操作太频繁");
        QCOMPARE(inCard(linPost, "likeButton")->property("text").toString(), "♡ 赞");
    }

    // A section closed while its request runs shows nothing when the answer comes.
    void answerAfterTheSectionClosedShowsNothing()
    {
        FakeReply slow = FakeReply::fail(1, QStringLiteral("操作太频繁"));
        // Long enough for the model to be destroyed before the answer comes, and shorter than the
        // 300 ms waited at the end.
        slow.delay = std::chrono::milliseconds(150);
        server->on("POST", "/api/v1/moments/" + linPost + "/like", slow);
        auto page = std::make_unique<MomentsWorkspaceModel>();
        page->setProvider(im.get());
        int toasts = 0;
        connect(page.get(), &MomentsWorkspaceModel::toast, this, [&toasts] { ++toasts; });
        page->toggleLike(linPost);
        // Starts loading older posts as well, so the model is destroyed with that request open
        // beside the like.
        page->listMoved(1000, 900, 0);
        QVERIFY(page->olderLoading());
        page.reset();
        QTRY_COMPARE(server->count("POST", "/api/v1/moments/" + linPost + "/like"), 1);
        QTest::qWait(300);
        QCOMPARE(toasts, 0);
    }
};

QTEST_MAIN(TstMomentsWorkspace)
#include "tst_moments_workspace.moc"
