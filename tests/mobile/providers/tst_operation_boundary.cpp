/*
 * Runs work that throws through a small coroutine and checks both the text failureOf makes of the
 * exception and the warning it may log. Each row in result_data() names the work, the expected
 * result and the expected log line, and result() passes the work to operation() and compares. Log
 * lines go into g_logged through a message handler that init() installs after emptying the list
 * and cleanup() takes out, so a row sees just its own messages.
 */
#include "mobile/core/api/api_client.h"
#include "mobile/models/json_reader.h"
#include "mobile/providers/operation_boundary.h"
#include "support/await_task.h"

#include <QtTest>
#include <functional>
#include <stdexcept>

using testing::awaitTask;

Q_DECLARE_METATYPE(std::function<void()>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
const QString kFailed = QStringLiteral("发送失败");

struct Logged {
    QString category;
    QtMsgType type;
    QString text;
};
// A Qt message handler is a plain function pointer and cannot carry state, so the captured lines
// live in a global.
QList<Logged> g_logged;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Nothing is passed on to the previous handler, so messages stay out of the test's output
    // while capture() is installed.
    g_logged.append({QString::fromLatin1(context.category), type, text});
}

QCoro::Task<void> aWait()
{
    co_return;
}

// The shape every operation has: its work, and one boundary that turns whatever escaped into its text.
QCoro::Task<std::optional<QString>> operation(std::function<void()> work)
{
    try {
        co_await aWait();
        work();
        co_return std::nullopt;
    } catch (...) {
        // The exception is taken and turned into text inside the handler, where it is still
        // current; a handler may co_return but not co_await.
        co_return failureOf(std::current_exception(), kFailed, "sendMessage");
    }
}
} // namespace

class TstOperationBoundary : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        g_logged.clear();
        g_previous = qInstallMessageHandler(capture);
    }

    // Without this the next init() would save capture() itself as the previous handler.
    void cleanup() { qInstallMessageHandler(g_previous); }

    void result_data()
    {
        QTest::addColumn<std::function<void()>>("work");
        QTest::addColumn<std::optional<QString>>("result");
        QTest::addColumn<QString>("logged"); // empty: nothing may be logged
        using Kind = ApiException::Kind;
        const std::optional<QString> failed(kFailed);

        QTest::newRow("success") << std::function<void()>([] {}) << std::optional<QString>() << QString();
        QTest::newRow("server refusal gives its message")
            << std::function<void()>([] { throw ApiException(Kind::Refused, "余额不足", 3); })
            << std::optional<QString>("余额不足") << QString();
        QTest::newRow("transport gives its message")
            << std::function<void()>([] { throw ApiException(Kind::Transport, "无法连接服务器"); })
            << std::optional<QString>("无法连接服务器") << QString();
        QTest::newRow("refusal with an empty message")
            << std::function<void()>([] { throw ApiException(Kind::Refused, "", 1); }) << failed << QString();
        // A message of spaces counts as no message, so the operation's own text is used, just as
        // for "".
        QTest::newRow("refusal with a blank message")
            << std::function<void()>([] { throw ApiException(Kind::Refused, "  ", 1); }) << failed << QString();
        QTest::newRow("answer of the wrong shape")
            << std::function<void()>([] { throw JsonKindError("messages"); }) << failed << QString();
        QTest::newRow("session ended")
            << std::function<void()>([] { throw provider_detail::SessionEnded{}; }) << failed << QString();
        QTest::newRow("a fault of the client is logged")
            << std::function<void()>([] { throw std::out_of_range("index 7 of 3"); }) << failed
            << "sendMessage failed unexpectedly: index 7 of 3";
        // An int has no what(), so the log line can name the operation but no cause.
        QTest::newRow("an exception of no known type is logged")
            << std::function<void()>([] { throw 42; }) << failed
            << "sendMessage failed with an exception of unknown type";
    }

    void result()
    {
        QFETCH(std::function<void()>, work);
        QFETCH(std::optional<QString>, result);
        QFETCH(QString, logged);

        const auto out = awaitTask(operation(work));
        // The task itself must complete: an exception leaving the boundary would show here and not
        // as a result.
        QVERIFY(out.succeeded());
        QCOMPARE(*out.value, result);
        if (logged.isEmpty()) {
            QCOMPARE(g_logged.size(), 0);
        } else {
            QCOMPARE(g_logged.size(), 1);
            QCOMPARE(g_logged.first().category, QString("tavro.provider"));
            QCOMPARE(g_logged.first().type, QtWarningMsg);
            QCOMPARE(g_logged.first().text, logged);
        }
    }
};

QTEST_GUILESS_MAIN(TstOperationBoundary)
#include "tst_operation_boundary.moc"
