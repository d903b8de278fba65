/*
 * Brings up the desktop window against a fake backend, signs in and opens the account section,
 * then gives tests short ways to find, read and click items. start() must succeed before the
 * accessors are used, since they reach through the shell it creates. It registers the user before
 * the shell starts, then waits in turn for the login, the shell's binding and the workspace, up to
 * five seconds for each. FixedPicker supplies a preset answer where a test needs a file picked.
 */
#pragma once

#include "desktop/nav/desktop_nav.h"
#include "desktop/shell/home_shell_model.h"
#include "desktop/shell/shell_fixture.h"
#include "mobile/widgets/file_picker.h"
#include "support/fake_backend.h"

#include <QQuickItem>
#include <memory>

// The real window signed in against the stateful fake backend as the demo user, with the account
// section on screen.
struct AccountFixture {
    std::unique_ptr<ShellFixture> shell;
    std::unique_ptr<FakeBackend> backend;
    QString me;

    bool start(const NewAccount &account = {.nickname = QStringLiteral("陈晓明"), .username = QStringLiteral("demo"),
                   .phone = QStringLiteral("13800138000"), .imNumber = QStringLiteral("10000001")})
    {
        shell = std::make_unique<ShellFixture>();
        backend = std::make_unique<FakeBackend>(&shell->server);
        me = backend->addUser(account);
        if (!shell->start())
            return false;
        bool done = false;
        std::optional<QString> failure;
        run(&shell->im(), account.username, &done, &failure);
        if (!QTest::qWaitFor([&] { return done; }, 5000) || failure)
            return false;
        // The shell binds the signed-in user after its first frame, which puts the navigation back on
        // the chats; the section is chosen after that.
        const auto shellStarted = [this] {
            QQuickItem *shellItem = item(QStringLiteral("homeShell"));
            auto *model = shellItem ? qobject_cast<HomeShellModel *>(shellItem->property("model").value<QObject *>())
                                    : nullptr;
            // A recorded last section is the sign that the binding has happened; selecting earlier
            // would be undone by it.
            return model && model->lastSection().has_value();
        };
        if (!QTest::qWaitFor(shellStarted, 5000))
            return false;
        nav()->select(DeskSection::account);
        return QTest::qWaitFor([this] { return item(QStringLiteral("accountWorkspace")) != nullptr; }, 5000);
    }
    ~AccountFixture()
    {
        // The installed picker is global state, so it is cleared here to keep it from reaching the
        // next test.
        FilePicker::install(nullptr);
        // Explicit resets take the shell down first; plain member destruction would start with the
        // backend, which is declared later.
        shell.reset();
        backend.reset();
    }

    // The username is taken by value so that the coroutine keeps its own copy while suspended. The
    // failure is written before the done flag, so a waiter that sees the flag reads a settled
    // result.
    static QCoro::Task<> run(ImProvider *im, QString username, bool *done, std::optional<QString> *failure)
    {
        *failure = co_await im->login(username, QStringLiteral("123456"));
        *done = true;
    }

    ImProvider &im() const { return shell->im(); }
    DesktopNav *nav() const
    {
        return qobject_cast<DesktopNav *>(shell->window()->property("nav").value<QObject *>());
    }
    QQuickItem *item(const QString &name) const { return shell->item(name); }
    QString text(const QString &name) const
    {
        QQuickItem *i = item(name);
        // The placeholder makes a failed comparison name the missing item, and tells it apart from
        // an item with empty text.
        return i ? i->property("text").toString() : QStringLiteral("<%1 not shown>").arg(name);
    }
    // The named item inside the named item.
    QQuickItem *inside(const QString &within, const QString &name) const
    {
        QQuickItem *outer = item(within);
        return outer ? ShellFixture::inside(outer, name) : nullptr;
    }
    void click(const QString &name) const
    {
        QQuickItem *target = item(name);
        // A failed check records the failure and returns from this helper alone; the calling test
        // runs on.
        QVERIFY2(target, qPrintable(name));
        shell->click(target);
    }
    // The hosted panel's pages, bottom first.
    QQuickItem *panelPage(int index = -1) const
    {
        QQuickItem *nav = item(QStringLiteral("panelNavigator"));
        if (!nav)
            return nullptr;
        const int depth = nav->property("depth").toInt();
        // A negative index means the top page: with a depth of 3 it becomes 2.
        const int at = index < 0 ? depth - 1 : index;
        QQuickItem *page = nullptr;
        QMetaObject::invokeMethod(nav, "get", Q_RETURN_ARG(QQuickItem *, page), Q_ARG(int, at));
        return page;
    }
    QString pageSnack() const
    {
        QQuickItem *page = panelPage();
        QQuickItem *host = page ? page->findChild<QQuickItem *>(QStringLiteral("pageSnackBars")) : nullptr;
        // An empty result can mean no page, no snack bar host or no current text.
        return host ? host->property("currentText").toString() : QString();
    }
    QStringList toasts() const { return shell->toasts.texts; }
};

// Answers every pick with one path, or with none for a cancelled pick.
class FixedPicker : public FilePicker {
public:
    explicit FixedPicker(std::optional<QString> path) : _path(std::move(path)) { }
    QCoro::Task<std::optional<QString>> pick(Source source) override
    {
        // Because this is a coroutine, the exception is kept in the task and surfaces where the
        // caller awaits it.
        if (source == Source::camera)
            throw std::runtime_error("no camera");
        co_return std::optional<QString>(_path);
    }

private:
    std::optional<QString> _path;
};
