#include "mobile/screens/chat/conversation_view_model.h"
#include "support/conversation_fixture.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// Operations keep running after the call that started them has returned, while the caller may go
// away: a page closes, a list row is reused. Each case here hands an operation a text that lives in
// the caller, removes the caller before the server answers, and checks that the operation still
// finishes on the right ids. Only the sanitizer suite sees a read of the freed text; the plain suite
// checks the outcome.
class TstCallerLifetime : public QObject {
    Q_OBJECT

private slots:
    // The conversation view passes its own conversation id; closing the view before the read report is
    // answered must not change which conversation's messages are fetched next.
    void openChatOutlivesTheView()
    {
        ConversationFixture f;
        const QStringList seeded = f.seed(3);
        QVERIFY(f.signIn());
        const int fetchesBefore = f.requestsOf(u"GET"_s, f.messagesPath());
        const QString readPath = u"/api/v1/conversations/"_s + f.chat + u"/read"_s;

        auto view = std::make_unique<ConversationViewModel>(f.im.get(), f.chat);
        view->start();
        view.reset();
        QCOMPARE(f.requestsOf(u"POST"_s, readPath), 0);

        QTRY_COMPARE(f.requestsOf(u"POST"_s, readPath), 1);
        QTRY_COMPARE(f.requestsOf(u"GET"_s, f.messagesPath()), fetchesBefore + 1);
        QTRY_COMPARE(f.im->messagesForChat(f.chat).size(), seeded.size());
        QCOMPARE(f.im->messagesForChat(f.chat).constLast().id, seeded.constLast());
    }

    // The friend operations apply their answer to the user id they were given after the wait.
    void friendOperationsOutliveTheCaller_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("delete") << u"delete"_s;
        QTest::newRow("block") << u"block"_s;
        QTest::newRow("unblock") << u"unblock"_s;
        QTest::newRow("remark") << u"remark"_s;
    }
    void friendOperationsOutliveTheCaller()
    {
        QFETCH(QString, operation);
        ConversationFixture f;
        if (operation == u"unblock"_s)
            f.backend.blockUser(f.me, f.peer);
        QVERIFY(f.signIn());

        // What a list row or a profile page holds while it shows one person.
        struct Row {
            QString userId;
            QString remark;
        };
        auto row = std::make_unique<Row>(Row{f.peer, u"老同学"_s});
        QCoro::Task<std::optional<QString>> task = operation == u"delete"_s ? f.im->deleteFriend(row->userId)
            : operation == u"block"_s                                       ? f.im->blockFriend(row->userId)
            : operation == u"unblock"_s                                     ? f.im->unblockFriend(row->userId)
                                        : f.im->setFriendRemark(row->userId, row->remark);
        row.reset();

        const auto outcome = testing::awaitTask(std::move(task));
        QVERIFY2(outcome.succeeded(), qPrintable(outcome.errorText()));
        QCOMPARE(*outcome.value, std::nullopt);
        if (operation == u"delete"_s) {
            QVERIFY(!f.im->isFriend(f.peer));
            QVERIFY(!f.backend.friendsOf(f.me).contains(f.peer));
        } else if (operation == u"block"_s) {
            QVERIFY(f.im->blockedByMe(f.peer));
            QVERIFY(!f.im->isFriend(f.peer));
            QCOMPARE(f.backend.blockedBy(f.me), QStringList{f.peer});
        } else if (operation == u"unblock"_s) {
            QVERIFY(!f.im->blockedByMe(f.peer));
            QVERIFY(f.im->isFriend(f.peer));
            QVERIFY(f.backend.blockedBy(f.me).isEmpty());
        } else {
            QCOMPARE(f.im->friendRemark(f.peer), u"老同学"_s);
            QCOMPARE(f.backend.remarkOf(f.me, f.peer), u"老同学"_s);
        }
    }
};

QTEST_MAIN(TstCallerLifetime)
#include "tst_caller_lifetime.moc"
