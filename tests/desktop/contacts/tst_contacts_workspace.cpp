/*
 * Drives the contacts page in a window of its own, signed in to a backend that is started afresh
 * for each test. init() adds the user and four friends, gives one of them a remark and signs in; a
 * test then calls show() to load the harness and acts through clicks and the search field. Results
 * are read from three sides: the named items on the page, the contact row model and the client's
 * own state. The nav object in the harness records which chat the page asks to open. cleanup()
 * ends the session, so friends deleted or blocked in one test are back in the next.
 */
#include "desktop/contacts/contact_list_model.h"
#include "support/page_session.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QtTest>
#include <qcoro/qcorotask.h>

TAVRO_IMPORT_QML_MODULES()

namespace {

// showChat ignores an empty id, so openChatId stays empty until the page passes on a real one.
const QByteArray kHarness = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    width: 1100
    height: 760
    visible: true
    QtObject {
        id: nav
        objectName: "nav"
        property string openChatId: ""
        function showChat(id) { if (id) openChatId = id }
    }
    ContactsWorkspace {
        id: workspace
        objectName: "workspace"
        anchors.fill: parent
        nav: nav
    }
    DialogHost { objectName: "dialogs" }
}
)QML";

} // namespace

// QObject has to come first among the bases, because moc requires it. The session helpers and the
// objects that the tests share come from PageSession.
class TstContactsWorkspace : public QObject, PageSession {
    Q_OBJECT


    QString me, wang, lin, zhang, zhao;

    bool show() { return PageSession::show(kHarness); }
    QObject *workspace() const { return w->root()->findChild<QObject *>("workspace"); }
    // Looked up below the window's root by object name, so there is nothing to find until show()
    // has loaded the page.
    QAbstractItemModel *rows() const { return w->root()->findChild<QAbstractItemModel *>("contactRows"); }
    // Reads the names in row order, so comparing the result checks the sorting as well as the
    // content.
    QStringList names() const
    {
        QStringList out;
        QAbstractItemModel *m = rows();
        for (int i = 0; i < m->rowCount(); ++i)
            out << m->data(m->index(i, 0), Qt::DisplayRole).toString();
        return out;
    }
    QString selectedId() const
    {
        return workspace()->property("viewModel").value<QObject *>()->property("selectedId").toString();
    }
    void type(const QString &text)
    {
        QQuickItem *field = w->item("contactSearchField");
        QVERIFY(field);
        field->forceActiveFocus();
        // Replaces the whole text in one step, so the query changes once and not once for each
        // character.
        field->setProperty("text", text);
    }
    // Answers the open confirmation dialog.
    void answer(bool yes)
    {
        // Waits for the button, because the dialog may not be up yet when the click that asks for
        // it returns.
        QTRY_VERIFY(w->item(yes ? "confirmAccept" : "confirmCancel"));
        QTest::qWait(200); // the dialog's opening transition
        w->click(w->item(yes ? "confirmAccept" : "confirmCancel"));
    }

private slots:
    void init()
    {
        QVERIFY(startBackend());

        me = backend->addUser({.nickname = "陈晓明", .username = "demo"});
        wang = backend->addUser(
            {.nickname = "王浩然", .username = "wanghaoran", .imNumber = "10000003", .bio = "后端工程师"});
        lin = backend->addUser({.nickname = "林雨桐", .username = "linyutong", .imNumber = "10000002"});
        zhang = backend->addUser({.nickname = "张思琪", .username = "zhangsiqi", .imNumber = "10000004"});
        zhao = backend->addUser({.nickname = "Zhao", .username = "zhaoyifan", .imNumber = "10000006"});
        for (const QString &f : {wang, lin, zhang, zhao})
            backend->makeFriends(me, f);
        // From here on she is listed as "产品 思琪" and not by her nickname, which is why the expected
        // lists below hold the remark.
        backend->setRemark(me, zhang, "产品 思琪");

        QCOMPARE(signIn(), std::nullopt);
        // Signing in may return before the contacts have arrived, so each test starts only when
        // all four are there.
        QTRY_COMPARE(im->contacts().size(), 4);
    }

    void cleanup() { stopSession(); }

    void emptyListAndPane()
    {
        // The friends are removed through the client before the page exists, so the page meets an
        // empty list from the start. waitFor runs each coroutine to its end, and nullopt means no
        // error.
        for (const QString &f : {wang, lin, zhang, zhao})
            QCOMPARE(QCoro::waitFor(im->deleteFriend(f)), std::nullopt);
        QVERIFY(show());
        QTRY_VERIFY(w->item("contactListEmpty"));
        QCOMPARE(w->item("contactListEmpty")->findChild<QQuickItem *>("emptyStateTitle")->property("text"),
            "暂无联系人");
        QCOMPARE(w->item("contactPaneEmpty")->findChild<QQuickItem *>("emptyStateTitle")->property("text"),
            "选择一位联系人");
    }

    // What a keystroke does to the list: the shared query narrows it by name, remark, user name or a
    // part of the IM number, and the rows that stay keep their delegates.
    void searchNarrowsWithoutRebuildingRows_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("nickname, any case") << "zHAO" << QStringList{"Zhao"};
        QTest::addRow("remark") << "思琪" << QStringList{"产品 思琪"};
        QTest::addRow("user name") << "linyu" << QStringList{"林雨桐"};
        // Every friend's number contains "0000", as in 10000003, so this query keeps all four rows
        // in their order.
        QTest::addRow("part of the IM number") << "0000" << QStringList{"Zhao", "产品 思琪", "林雨桐", "王浩然"};
        QTest::addRow("nobody") << "nobody" << QStringList{};
    }
    void searchNarrowsWithoutRebuildingRows()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QVERIFY(show());
        // Checks the model's indexes and signals while the filter changes and reports a breach as
        // a test failure.
        QAbstractItemModelTester tester(rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(names(), (QStringList{"Zhao", "产品 思琪", "林雨桐", "王浩然"}));

        // A QPointer turns null when its item is destroyed, so the comparison further down holds
        // only if the very same delegate is still in use.
        QPointer<QQuickItem> linRow = w->item("contactRow_" + lin);
        QVERIFY(linRow);
        // The spies start after the list has filled, so they count only what the query causes.
        QSignalSpy resets(rows(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(rows(), &QAbstractItemModel::rowsInserted);
        type(query);
        QCOMPARE(im->session().users.contactQuery, query);
        QTRY_COMPARE(names(), expected);
        // Narrowing may only remove rows. A reset or an insert would mean that rows were built
        // again.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserts.size(), 0);
        if (expected.contains("林雨桐"))
            QCOMPARE(w->item("contactRow_" + lin), linRow.data());
        if (expected.isEmpty())
            QTRY_VERIFY(w->item("contactListEmpty"));
    }

    // The query outlives the section: a new workspace starts with an empty field on the old filter.
    void queryOutlivesTheWorkspace()
    {
        QVERIFY(show());
        type("王");
        QTRY_COMPARE(names(), QStringList{"王浩然"});
        // Destroys the window but not the signed-in client, whose session holds the query. The
        // next window therefore shows one row under an empty field.
        w.reset();
        QVERIFY(show());
        QCOMPARE(textOf("contactSearchField"), "");
        QTRY_COMPARE(names(), QStringList{"王浩然"});
    }

    void selectShowsDetail()
    {
        QVERIFY(show());
        QTRY_VERIFY(w->item("contactRow_" + wang));
        w->click(w->item("contactRow_" + wang));
        QCOMPARE(selectedId(), wang);
        QTRY_COMPARE(textOf("detailName"), "王浩然");
        QCOMPARE(textOf("detailUsername"), "@wanghaoran");
        QCOMPARE(textOf("detailImNumber"), "10000003");
        QCOMPARE(textOf("detailPresence"), "离线");
        // No remark was set for him, so the row must be missing altogether and not merely blank.
        QVERIFY(!w->item("detailRemarkRow"));
        QCOMPARE(w->item("detailBioRow")->findChild<QQuickItem *>("value")->property("text"), "后端工程师");
        QVERIFY(w->item("selectedBackground"));

        // A second selection shows that the pane follows the list: the remark now serves as the
        // name and also has its own row.
        w->click(w->item("contactRow_" + zhang));
        QTRY_COMPARE(textOf("detailName"), "产品 思琪");
        QCOMPARE(w->item("detailRemarkRow")->findChild<QQuickItem *>("value")->property("text"), "产品 思琪");

        w->click(w->item("detailImRow"));
        QTRY_COMPARE(toast(), "IM 号已复制");
        QCOMPARE(QGuiApplication::clipboard()->text(), "10000004");
    }

    void openChatSwitchesToTheConversation()
    {
        QVERIFY(show());
        QTRY_VERIFY(w->item("contactRow_" + lin));
        w->click(w->item("contactRow_" + lin));
        QTRY_VERIFY(w->item("detailMessage"));
        w->click(w->item("detailMessage"));
        QObject *nav = w->root()->findChild<QObject *>("nav");
        QTRY_VERIFY(!nav->property("openChatId").toString().isEmpty());
        // The id handed to nav must belong to a chat that the client already knows, not just be
        // non-empty.
        QVERIFY(im->chatById(nav->property("openChatId").toString()));
    }

    // Block and delete, from the pane or the row menu, ask first; "取消" changes nothing; on yes the
    // person leaves the list and stays selected with the pane still on them.
    void blockAndDeleteAskFirst_data()
    {
        // fromMenu and block choose the control to click; the title and the toast depend on block
        // alone, so both routes must end in the same words.
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("block");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("done");
        QTest::addRow("pane block") << false << true << "拉黑" << "已拉黑";
        QTest::addRow("pane delete") << false << false << "删除好友" << "已删除";
        QTest::addRow("menu block") << true << true << "拉黑" << "已拉黑";
        QTest::addRow("menu delete") << true << false << "删除好友" << "已删除";
    }
    void blockAndDeleteAskFirst()
    {
        QFETCH(bool, fromMenu);
        QFETCH(bool, block);
        QFETCH(QString, title);
        QFETCH(QString, done);
        QVERIFY(show());
        QTRY_VERIFY(w->item("contactRow_" + wang));
        // Runs the whole route from the row to the dialog. It is used twice, once to refuse and
        // once to accept.
        const auto start = [&] {
            if (fromMenu) {
                w->rightClick(w->item("contactRow_" + wang));
                const QString entry = block ? "rowBlock" : "rowRemove";
                QTRY_VERIFY(w->item(entry));
                QTest::qWait(100);
                w->click(w->item(entry));
            } else {
                w->click(w->item("contactRow_" + wang));
                QTRY_VERIFY(w->item(block ? "detailBlock" : "detailDelete"));
                w->click(w->item(block ? "detailBlock" : "detailDelete"));
            }
        };
        start();
        QTRY_COMPARE(textOf("confirmTitle"), title);
        answer(false);
        // The first dialog has to be gone before start() runs again, or the second answer could
        // land on the old one.
        QTRY_VERIFY(!w->item("confirmTitle"));
        QVERIFY(im->isFriend(wang));

        start();
        answer(true);
        QTRY_COMPARE(toast(), done);
        QVERIFY(!im->isFriend(wang));
        // Both actions end the friendship, but only blocking may leave a block behind: for the two
        // delete rows block is false, and so must this be.
        QCOMPARE(im->blockedByMe(wang), block);
        QTRY_COMPARE(names(), (QStringList{"Zhao", "产品 思琪", "林雨桐"}));
        // The row is gone from the list, yet the selection does not depend on it, so the pane goes
        // on showing the person.
        QCOMPARE(selectedId(), wang);
        QCOMPARE(textOf("detailName"), "王浩然");
        QVERIFY(w->item("detailBlock"));
    }

    void failedBlockIsToasted()
    {
        // Makes the block request fail with a message of the server's, which has to reach the
        // toast word for word.
        server->on("POST", "/api/v1/friends/" + wang + "/block", FakeReply::fail(1, QString("操作过于频繁")));
        QVERIFY(show());
        QTRY_VERIFY(w->item("contactRow_" + wang));
        w->click(w->item("contactRow_" + wang));
        QTRY_VERIFY(w->item("detailBlock"));
        w->click(w->item("detailBlock"));
        answer(true);
        QTRY_COMPARE(toast(), "操作过于频繁");
        // Once the toast is up the failure has been handled, so the friendship and all four rows
        // must still be there.
        QVERIFY(im->isFriend(wang));
        QCOMPARE(names().size(), 4);
    }
};

QTEST_MAIN(TstContactsWorkspace)
#include "tst_contacts_workspace.moc"
