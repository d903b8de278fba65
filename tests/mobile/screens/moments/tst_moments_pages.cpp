/*
 * Drives the moments pages in a QML window against a fake backend: publishing a post, guarding an
 * unfinished draft, the scrolling and height of the thought field, and the own page with its
 * comments, deletion and paging. init() starts the backend with two befriended users and installs
 * a picker with fixed paths; a test adds its data, then login() signs in and shows the harness
 * window. Taps and keys go in through that window, and results are read from items found by name,
 * from the client or from the backend. Pages open and load asynchronously, so changes are awaited
 * with the QTRY macros.
 */
#include "mobile/models/clock.h"
#include "mobile/screens/moments/my_moments_model.h"
#include "mobile/widgets/file_picker.h"
#include "support/page_session.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorotask.h>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::Literals::StringLiterals;

namespace {

// The moments section with its publish button, the window's dialog host, and the own page opened in
// the same kind of panel.
const QByteArray kHarness = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    width: 1000
    height: 900
    visible: true
    function openOwn() {
        return Dialogs.openMobilePage("qrc:/qt/qml/Tavro/Mobile/screens/moments/MomentsScreen.qml", {}, null)
    }
    MomentsWorkspace {
        objectName: "workspace"
        anchors.fill: parent
        publishScreen: "qrc:/qt/qml/Tavro/Mobile/screens/moments/PublishMomentScreen.qml"
    }
    DialogHost { objectName: "dialogs" }
}
)QML";

// Hands out fixed paths, as if the user had chosen them in the dialog.
class FixedPicker : public FilePicker {
public:
    QStringList paths;
    QCoro::Task<std::optional<QString>> pick(Source) override
    {
        co_return paths.isEmpty() ? std::nullopt : std::optional(paths.first());
    }
    // Keeps to the count asked for; mid() returns fewer when the list is shorter.
    QCoro::Task<QStringList> pickSeveral(Source, int most) override { co_return paths.mid(0, most); }
};

} // namespace

// QObject has to be the first base for moc. PageSession is a private base that supplies what the
// tests share, such as signing in and showing the window.
class TstMomentsPages : public QObject, PageSession {
    Q_OBJECT

    QTemporaryDir dir;
    std::shared_ptr<FixedPicker> picker;
    // User ids handed out by the backend in init(), set anew for each test.
    QString me, lin;

    // The window is shown only when signing in reports no error, so a failure in either step makes
    // this false.
    bool login() { return signIn() == std::nullopt && show(kHarness); }
    // The cast lets QCOMPARE take a plain number, since it wants the same type on both sides and
    // size() does not return an int.
    int countIn(QQuickItem *from, const QString &prefix) const
    {
        QList<QQuickItem *> found;
        QmlWindow::collect(from, prefix, found);
        return int(found.size());
    }
    // Sets the text straight on the field, so no focus is needed and no key events are involved;
    // typingFarDownKeepsTheCaretInSight() covers real typing.
    void typeDraft(const QString &text)
    {
        QTRY_VERIFY(w->item(u"thoughtField"_s));
        w->item(u"thoughtField"_s)->setProperty("text", text);
    }
    // Null once the page has closed, so the result may be used directly only while the page is
    // open.
    QObject *publishModel() const
    {
        QQuickItem *page = w->item(u"publishMomentScreen"_s);
        return page ? page->property("model").value<QObject *>() : nullptr;
    }
    // Returns when the page exists and the window has settled, so callers can look up items on it
    // at once. It is void because the QVERIFY macros return without a value.
    void openPublish()
    {
        tap(u"publishButton"_s);
        QTRY_VERIFY(w->item(u"publishMomentScreen"_s));
        QVERIFY(w->settle());
        QTest::qWait(200);
    }
    QString picture(const QString &name)
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }
    // Answers the draft question the way named, after checking its words.
    void answerDraftQuestion(bool leave)
    {
        QTRY_VERIFY(w->item(u"confirmTitle"_s));
        QCOMPARE(textOf(u"confirmTitle"_s), u"退出此次编辑？"_s);
        QCOMPARE(textOf(u"confirmMessage"_s), u"退出后内容将不会保存"_s);
        QCOMPARE(textOf(u"confirmCancel"_s), u"继续编辑"_s);
        QCOMPARE(textOf(u"confirmAccept"_s), u"退出"_s);
        tapInPopup(leave ? u"confirmAccept"_s : u"confirmCancel"_s);
        // Waits until the question is gone, so the next one cannot be mistaken for this one.
        QTRY_VERIFY(!w->item(u"confirmTitle"_s));
    }

private slots:
    void init()
    {
        // Comes first, because the users below are added to the running backend.
        QVERIFY(startBackend());
        me = backend->addUser({.nickname = "陈晓明", .username = "demo"});
        lin = backend->addUser({.nickname = "林雨桐", .username = "lin"});
        backend->makeFriends(me, lin);
        picker = std::make_shared<FixedPicker>();
        FilePicker::install(picker);
    }
    void cleanup()
    {
        // The session ends while the picker is still installed, and only then is the picker taken
        // away.
        stopSession();
        FilePicker::install(nullptr);
    }

    // Two photos from the album, a failed try that keeps everything, then the post in the feed and on
    // the own page.
    void publishWithTwoPhotos()
    {
        QVERIFY(login());
        openPublish();
        QQuickItem *publish = w->item(u"publishMomentScreen"_s)->findChild<QQuickItem *>(u"momentPublish"_s);
        QVERIFY(publish);
        // Nothing has been entered yet, so there is nothing to publish.
        QVERIFY(!publish->isEnabled());
        picker->paths = {picture(u"sunset.png"_s), picture(u"hill.png"_s)};
        tap(u"bigAddTile"_s);
        tapInPopup(u"sheet_album"_s);
        // Cells count from 0, so the presence of cell 1 means that both photos have arrived.
        QTRY_VERIFY(w->item(u"photoCell_1"_s));
        QVERIFY(!w->item(u"bigAddTile"_s));
        // Shown from memory through the page's image provider.
        QQuickItem *image = w->item(u"photoCell_0"_s)->findChild<QQuickItem *>(u"photoImage"_s);
        QTRY_COMPARE(image->property("status").toInt(), 1 /* Image.Ready */);
        typeDraft(u"  西山的日落  "_s);

        // Only the first upload fails, so the second press below goes through with the same draft.
        server->once(u"POST"_s, u"/api/v1/upload/image"_s, FakeReply::fail(1, u"图片上传失败"_s));
        QTRY_VERIFY(publish->isEnabled());
        w->click(publish);
        QTRY_COMPARE(snack(), u"图片上传失败"_s);
        // The retry has to wait until the button is enabled again, or its click would have no
        // effect.
        QTRY_VERIFY(publish->isEnabled());
        QCOMPARE(publishModel()->property("photoCount").toInt(), 2);
        // The field keeps its outer blanks; they are missing only from the post that is sent.
        QCOMPARE(textOf(u"thoughtField"_s), u"  西山的日落  "_s);

        w->click(publish);
        QTRY_VERIFY(!w->item(u"publishMomentScreen"_s));
        const QList<MomentPost> feed = im->moments();
        QVERIFY(!feed.isEmpty());
        const MomentPost post = feed.first();
        QCOMPARE(post.content, u"西山的日落"_s);
        QCOMPARE(post.images.size(), 2);
        QTRY_VERIFY(w->item(u"momentCard_"_s + post.id));

        w->call("openOwn");
        QTRY_VERIFY(w->item(u"myMomentCard_"_s + post.id));
        // Searched inside the card, so that the grid of the same post in the feed is not picked up
        // instead.
        QQuickItem *grid = w->item(u"myMomentCard_"_s + post.id)->findChild<QQuickItem *>(u"momentGrid"_s);
        QVERIFY(grid);
        QCOMPARE(grid->property("columns").toInt(), 2);
        QTRY_COMPARE(countIn(grid, u"gridPicture"_s), 2);
    }

    // "取消", Escape and a click outside the panel all ask before a draft goes; without one they don't.
    void leavingWithADraftAsks()
    {
        QVERIFY(login());
        openPublish();
        // Blanks alone are no draft, so cancelling closes the page without a question.
        typeDraft(u"   "_s);
        tap(u"publishCancel"_s);
        QTRY_VERIFY(!w->item(u"publishMomentScreen"_s));

        openPublish();
        typeDraft(u"还没写完"_s);
        tap(u"publishCancel"_s);
        answerDraftQuestion(false);
        QCOMPARE(textOf(u"thoughtField"_s), u"还没写完"_s);

        w->key(Qt::Key_Escape);
        answerDraftQuestion(false);
        QVERIFY(w->item(u"publishMomentScreen"_s));

        // This point is close to the window's top left corner and lies outside the panel.
        w->click(QPointF(20, 20));
        answerDraftQuestion(false);
        QVERIFY(w->item(u"publishMomentScreen"_s));
        // The photo source sheet closes on an outside click without asking.
        tap(u"bigAddTile"_s);
        QTRY_VERIFY(w->item(u"sheet_album"_s));
        QTest::qWait(260);
        w->click(QPointF(20, 20));
        QTRY_VERIFY(!w->item(u"sheet_album"_s));
        // Gives a question raised by mistake time to appear before its absence is checked.
        QTest::qWait(100);
        QVERIFY(!w->item(u"confirmTitle"_s));

        // With the sheet gone, the same click now counts for the panel and asks again. This time
        // the draft is given up, and the panel closes along with the page.
        w->click(QPointF(20, 20));
        answerDraftQuestion(true);
        QTRY_VERIFY(!w->item(u"publishMomentScreen"_s));
        QTRY_VERIFY(!w->item(u"panelNavigator"_s));
    }

    // Pushed from the own page, the draft is still guarded against Escape.
    // A long thought typed line by line: the page scrolls along, so the caret is always in sight.
    void typingFarDownKeepsTheCaretInSight()
    {
        QVERIFY(login());
        openPublish();
        QQuickItem *field = w->item(u"thoughtField"_s);
        auto *area = field->property("area").value<QQuickItem *>();
        QQuickItem *body = w->item(u"publishBody"_s);
        QVERIFY(area && body);
        // Key events sent to the window go to the item with active focus, so the text area must
        // have it before typing starts.
        area->forceActiveFocus();
        QTRY_VERIFY(area->hasActiveFocus());
        // Chinese characters have no key code of their own, so the events are built by hand with
        // an unknown key and the text attached.
        const auto type = [this](const QString &text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
            QCoreApplication::sendEvent(w->window(), &press);
            QCoreApplication::sendEvent(w->window(), &release);
        };
        for (int line = 0; line < 60; ++line) {
            type(u"第%1行"_s.arg(line));
            QTest::keyClick(w->window(), Qt::Key_Return);
            // Lets pending layout and scrolling happen after each line, as they would between real
            // key presses.
            QCoreApplication::processEvents();
        }
        type(u"最后"_s);
        QVERIFY(w->settle());
        const auto caretSeen = [&] {
            // cursorRectangle is in the text area's coordinates. Mapped to the scrolling body, the
            // range from 0 to its height is the part in view.
            return area->mapRectToItem(body, area->property("cursorRectangle").toRectF());
        };
        // The caret is measured afresh on each retry. A contentY above 0 shows that the page did
        // scroll, and that the text was not simply short enough to fit.
        QTRY_VERIFY2(body->property("contentY").toReal() > 0 && caretSeen().top() >= 0
                && caretSeen().bottom() <= body->height(),
            qPrintable(u"caret at %1-%2 in a body %3 high"_s.arg(caretSeen().top()).arg(caretSeen().bottom()).arg(body->height())));
        // Lines count from 0, so the sixtieth reads 59; the ending shows that the last input
        // arrived whole and in order.
        QVERIFY(textOf(u"thoughtField"_s).endsWith(u"第59行\n最后"_s));
    }

    // With no photo the empty field is four of its lines high: four typed lines fit without growing it.
    void theEmptyThoughtHoldsFourLines()
    {
        QVERIFY(login());
        openPublish();
        QQuickItem *field = w->item(u"thoughtField"_s);
        QVERIFY(w->settle());
        // The empty height is taken as the measure only after the layout has caught up with the
        // implicit height.
        QTRY_COMPARE(field->height(), field->implicitHeight());
        const qreal empty = field->implicitHeight();
        field->setProperty("text", u"一\n二\n三\n四"_s);
        QVERIFY(w->settle());
        QCOMPARE(field->implicitHeight(), empty);
        // The fifth line no longer fits into the reserved space, so the field has to grow.
        field->setProperty("text", u"一\n二\n三\n四\n五"_s);
        QTRY_VERIFY(field->height() > empty);
    }

    void draftPushedFromTheOwnPage()
    {
        QVERIFY(login());
        w->call("openOwn");
        QTRY_VERIFY(w->item(u"momentsPen"_s));
        QVERIFY(w->settle());
        tap(u"momentsPen"_s);
        QTRY_VERIFY(w->item(u"publishMomentScreen"_s));
        QVERIFY(w->settle());
        typeDraft(u"草稿"_s);
        w->key(Qt::Key_Escape);
        answerDraftQuestion(true);
        QTRY_VERIFY(!w->item(u"publishMomentScreen"_s));
        // Only the publish page is left; the own page below it stays open.
        QVERIFY(w->item(u"momentsScreen"_s));
    }

    void ownPageCards()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Fixed at now, so a post made 7200 seconds earlier reads exactly two hours, however long
        // the test takes.
        ScopedClock clock(now);
        QImage image(30, 30, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QStringList twelve;
        for (int i = 0; i < 12; ++i)
            twelve << backend->storeUpload(u"p%1.png"_s.arg(i), png, true);
        // A friend's post that must stay off the own page: the count of cards below is 2, not 3.
        backend->addMoment(lin, {.content = "别人的动态"});
        const QString many = backend->addMoment(me, {.content = "十二张", .images = twelve, .createdAt = now.addSecs(-2 * 3600)});
        const QString talk = backend->addMoment(me, {.content = "有评论", .createdAt = now.addSecs(-90)});
        const QString linComment = backend->commentMoment(talk, lin, "好看");
        QVERIFY(login());
        w->call("openOwn");
        QTRY_VERIFY(w->item(u"myMomentCard_"_s + many));
        QCOMPARE(countIn(w->item(u"myMomentsList"_s), u"myMomentCard_"_s), 2);
        QQuickItem *card = w->item(u"myMomentCard_"_s + many);
        QCOMPARE(card->findChild<QQuickItem *>(u"momentGrid"_s)->property("columns").toInt(), 3);
        // The grid stops at nine pictures, so three of the twelve are not drawn.
        QCOMPARE(countIn(card, u"gridPicture"_s), 9);
        QCOMPARE(card->findChild<QQuickItem *>(u"momentTime"_s)->property("text").toString(), u"2 小时前"_s);

        // A tap on a comment answers its author inline.
        QQuickItem *talkCard = w->item(u"myMomentCard_"_s + talk);
        // The feed behind the panel shows the same comment: only the own page's line is tapped.
        QQuickItem *line = QmlWindow::find(talkCard, u"commentLine_"_s + linComment, true);
        QVERIFY(line);
        w->click(line);
        QTRY_VERIFY(w->item(u"commentField"_s));
        QCOMPARE(w->item(u"commentField"_s)->property("placeholderText").toString(), u"回复 林雨桐"_s);
        w->item(u"commentField"_s)->setProperty("text", u" 谢谢 "_s);
        w->click(talkCard->findChild<QQuickItem *>(u"commentSend"_s));
        QTRY_COMPARE(backend->moment(talk)->comments.size(), 2);
        // The blanks typed around the answer are trimmed before it is stored.
        QCOMPARE(backend->moment(talk)->comments.last().content, u"谢谢"_s);
        QCOMPARE(backend->moment(talk)->comments.last().replyToUserId, lin);
        QTRY_VERIFY(!w->item(u"commentField"_s));

        // Deleting a comment asks; deleting an own post does not.
        QTest::qWait(300);
        // Looked up again, because a list may replace its items when their data changes, as it did
        // with the new comment.
        talkCard = w->item(u"myMomentCard_"_s + talk);
        QTRY_VERIFY((line = QmlWindow::find(talkCard, u"commentLine_"_s + linComment, true)));
        const QPoint at = line->mapToScene(QPointF(line->width() / 2, line->height() / 2)).toPoint();
        // Held for 900 ms, longer than Qt's default press-and-hold time of 800 ms, so it counts as
        // a long press and not as the tap that starts a reply.
        QTest::mousePress(w->window(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(900);
        QTest::mouseRelease(w->window(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(textOf(u"confirmTitle"_s), u"删除评论"_s);
        QCOMPARE(textOf(u"confirmMessage"_s), u"删除后这条评论不再显示。"_s);
        tapInPopup(u"confirmAccept"_s);
        // The friend's comment goes while the answer to it stays, so two become one.
        QTRY_COMPARE(backend->moment(talk)->comments.size(), 1);

        // The post with twelve pictures is the older one and stands further down, so the list is
        // moved to its end to bring the delete button into reach.
        QMetaObject::invokeMethod(w->item(u"myMomentsList"_s), "positionViewAtEnd");
        QTest::qWait(100);
        w->click(card->findChild<QQuickItem *>(u"deleteButton"_s));
        QTRY_VERIFY(!backend->moment(many));
        QVERIFY(!w->item(u"confirmTitle"_s));
        QTRY_VERIFY(!w->item(u"myMomentCard_"_s + many));
    }

    void emptyOwnPage()
    {
        // Another user's post exists, so the page is empty because of the author and not for lack
        // of posts.
        backend->addMoment(lin, {.content = "别人的动态"});
        QVERIFY(login());
        w->call("openOwn");
        QTRY_VERIFY(w->item(u"myMomentsEmpty"_s));
        // Confirms that the server was really asked, and that the notice is not just the state
        // before loading.
        QTRY_VERIFY(server->count(u"GET"_s, u"/api/v1/moments"_s) >= 1);
        QList<QQuickItem *> labels;
        QmlWindow::collect(w->item(u"myMomentsEmpty"_s), u""_s, labels);
        QStringList texts;
        // Items without a text property give an invalid variant, which turns into an empty string
        // and is skipped.
        for (QQuickItem *l : labels)
            if (!l->property("text").toString().isEmpty())
                texts << l->property("text").toString();
        QVERIFY2(texts.contains(u"暂无动态"_s) && texts.contains(u"发一条吧"_s), qPrintable(texts.join(u'|')));
    }

    // A failed fetch of older posts is shown once and holds off further fetches for two seconds,
    // however much the list moves.
    void olderFailureHoldsOff()
    {
        QDateTime now = QDateTime::currentDateTime();
        ScopedClock clock(now);
        // The first load brings 50 posts, so 55 leave five older ones still to be fetched.
        for (int i = 0; i < 55; ++i)
            backend->addMoment(me, {.content = u"动态 %1"_s.arg(i)});
        QVERIFY(login());
        MyMomentsModel vm;
        // The model is used without its page, so scrolling is imitated by calling listMoved()
        // directly.
        vm.setProvider(im.get());
        QCOMPARE(QCoro::waitFor(im->pullRefreshMyMoments()), std::nullopt);
        QTRY_COMPARE(vm.posts()->count(), 50);
        QSignalSpy snacks(&vm, &MyMomentsModel::snack);
        // Installed only after the first 50 posts are loaded; from here on each fetch of moments
        // fails.
        server->on(u"GET"_s, u"/api/v1/moments"_s, [](const FakeRequest &) { return FakeReply::fail(1, u"网络开小差了"_s); });
        // Drops the requests made so far, so the counts below cover only the fetches for older
        // posts.
        server->clearLog();
        vm.listMoved(5000, 800, 4100);
        QTRY_COMPARE(snacks.count(), 1);
        QCOMPARE(snacks.first().at(0).toString(), u"网络开小差了"_s);
        for (int i = 0; i < 10; ++i)
            vm.listMoved(5000, 800, 4100 + i);
        // The hold runs on the app's clock, which is moved by hand instead of waiting: at 1999 ms
        // a move is still ignored, at 2001 ms it fetches again.
        Clock::setNow(now.addMSecs(1999));
        vm.listMoved(5000, 800, 4200);
        // Leaves time for an unwanted request to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(server->count(u"GET"_s, u"/api/v1/moments"_s), 1);
        QCOMPARE(snacks.count(), 1);
        Clock::setNow(now.addMSecs(2001));
        vm.listMoved(5000, 800, 4200);
        QTRY_COMPARE(server->count(u"GET"_s, u"/api/v1/moments"_s), 2);
        // The message is shown once per failed fetch, so the second failure is reported as well.
        QTRY_COMPARE(snacks.count(), 2);
    }
};

QTEST_MAIN(TstMomentsPages)
#include "tst_moments_pages.moc"
