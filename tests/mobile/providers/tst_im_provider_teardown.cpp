#include "mobile/providers/im_provider.h"
#include "support/await_task.h"
#include "support/conversation_fixture.h"

#include <QtTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Whether a started operation has ended, and how it reported its end.
struct Started {
    std::function<bool()> finished;
    std::function<QString()> failure;
};

template <typename T> Started start(QCoro::Task<T> task, std::function<QString(const T &)> failureOf)
{
    const auto out = testing::startTask(std::move(task));
    return {[out] { return out->finished; },
        [out, failureOf] {
            if (!out->succeeded())
                return u"<escaped: %1>"_s.arg(out->errorText());
            return failureOf(*out->value);
        }};
}

QString textOf(const std::optional<QString> &error)
{
    return error.value_or(u"<succeeded>"_s);
}
} // namespace

// A provider destroyed while its requests are still on their way: every operation waiting for one
// ends there and then with its failure, nothing crashes, and (under the sanitizer) no suspended
// coroutine is left behind.
class TstImProviderTeardown : public QObject {
    Q_OBJECT

private slots:
    void operationsInFlightEndWithTheProvider_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path"); // "<messages>" for the conversation's messages
        QTest::addColumn<QString>("failure"); // what the operation reports
        QTest::newRow("send") << u"send"_s << u"POST"_s << u"<messages>"_s << u"无法连接服务器"_s;
        QTest::newRow("older page") << u"older"_s << u"GET"_s << u"<messages>"_s << u"无法连接服务器"_s;
        QTest::newRow("picture upload") << u"picture"_s << u"POST"_s << u"/api/v1/upload/sign"_s
                                        << u"无法连接服务器"_s;
        QTest::newRow("conversation list") << u"list"_s << u"GET"_s << u"/api/v1/conversations"_s
                                           << u"无法连接服务器"_s;
        QTest::newRow("open conversation") << u"open"_s << u"GET"_s << u"<messages>"_s << QString();
        QTest::newRow("background write") << u"pin"_s << u"PUT"_s << u"<settings>"_s << QString();
    }

    void operationsInFlightEndWithTheProvider()
    {
        QFETCH(QString, operation);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, failure);
        ConversationFixture f;
        f.seed(60);
        QVERIFY(f.signIn());
        QVERIFY(testing::awaitTask(f.im->refreshMessages(f.chat)).succeeded());
        QCOMPARE(f.im->messagesForChat(f.chat).size(), 50);
        if (path == u"<messages>"_s)
            path = f.messagesPath();
        else if (path == u"<settings>"_s)
            path = u"/api/v1/conversations/"_s + f.chat + u"/settings"_s;
        f.server.on(method, path, FakeReply::noAnswer());

        Started op;
        if (operation == u"send")
            op = start<std::optional<QString>>(f.im->sendMessage(f.chat, u"在吗"_s), textOf);
        else if (operation == u"older")
            op = start<PageResult>(f.im->loadOlderMessages(f.chat), [](PageResult r) { return textOf(r.error); });
        else if (operation == u"picture")
            op = start<std::optional<QString>>(f.im->sendImage(f.chat, {}, "png bytes", u"a.png"_s), textOf);
        else if (operation == u"list")
            op = start<std::optional<QString>>(f.im->pullRefreshConversations(), textOf);
        else if (operation == u"open")
            op = start<bool>(
                [](ImProvider *im, QString chat) -> QCoro::Task<bool> {
                    co_await im->openChat(chat);
                    co_return true;
                }(f.im.get(), f.chat),
                [](bool) { return QString(); });
        else
            f.im->togglePin(f.chat);
        QTRY_COMPARE(f.server.heldCount(), 1);

        f.im.reset();
        if (op.finished) {
            QVERIFY(op.finished());
            QCOMPARE(op.failure(), failure);
        }
        // Whatever still arrives for the provider that is gone finds nothing to write to.
        f.server.clearRoutes();
        QTest::qWait(50);
    }

    // A sign-in waiting for its answer, and a second one that joined it: both end with the provider.
    void signInsInFlightEndWithTheProvider()
    {
        ConversationFixture f;
        f.im = std::make_unique<ImProvider>();
        f.server.on(u"POST"_s, u"/api/v1/auth/login"_s, FakeReply::noAnswer());
        const auto first = testing::startTask(f.im->login(u"me"_s, u"123456"_s));
        const auto joined = testing::startTask(f.im->login(u"me"_s, u"123456"_s));
        QTRY_COMPARE(f.server.heldCount(), 1);
        f.im.reset();
        QVERIFY(first->finished);
        QCOMPARE(first->value, std::optional<std::optional<QString>>(u"无法连接服务器"_s));
        QVERIFY(joined->finished);
        QCOMPARE(joined->value, std::optional<std::optional<QString>>(u"无法连接服务器"_s));
        QCOMPARE(f.server.count(u"POST"_s, u"/api/v1/auth/login"_s), 1);
    }

    // A start-up that is still entering the session when the application quits.
    void startUpInFlightEndsWithTheProvider()
    {
        ConversationFixture f;
        f.vault->entries.insert(u"user_token"_s, u"stored"_s);
        f.server.on(u"GET"_s, u"/api/v1/me"_s, FakeReply::noAnswer());
        f.im = std::make_unique<ImProvider>();
        const auto boot = testing::startTask(f.im->boot());
        QTRY_COMPARE(f.server.heldCount(), 1);
        f.im.reset();
        QVERIFY(boot->succeeded());
        // The provider went away; the start-up it ran was not refused, so the token stays.
        QCOMPARE(f.vault->entries.value(u"user_token"_s), u"stored"_s);
    }
};

QTEST_GUILESS_MAIN(TstImProviderTeardown)
#include "tst_im_provider_teardown.moc"
