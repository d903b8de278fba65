#pragma once

#include "desktop/shell/app_root.h"
#include "mobile/core/io/session_store.h"
#include "mobile/models/current_user.h"
#include "mobile/providers/im_provider.h"
#include "support/provider_probe.h"
#include "support/fake_secret_store.h"
#include "support/fake_server.h"
#include "support/qml_test_support.h"
#include "support/temp_key_value_store.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <memory>

// Records every text the window's toast bar shows, in order. Each toast stays for seconds, so looking
// every few milliseconds sees each one.
class ToastRecorder {
public:
    QStringList texts;
    void watch(QObject *host)
    {
        _host = host;
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const QString text = _host ? _host->property("toastText").toString() : QString();
            if (text != _last && !text.isEmpty())
                texts << text;
            _last = text;
        });
        _timer.start();
    }
    int count(const QString &text) const { return int(texts.count(text)); }

private:
    QPointer<QObject> _host;
    QTimer _timer;
    QString _last;
};

// The real application root (provider, window, gate) against the fake server, with a temporary
// key-value store and an in-memory vault.
class ShellFixture {
public:
    TempKeyValueStore kv;
    std::shared_ptr<FakeSecretStore> vault = std::make_shared<FakeSecretStore>();
    FakeServer server;
    QQmlEngine engine;
    std::unique_ptr<AppRoot> root;
    ToastRecorder toasts;

    ShellFixture()
        : ShellFixture(CallMediaSession::desktopBackends())
    {
    }
    // Over other call media back-ends (stand-ins that let a call be joined).
    explicit ShellFixture(CallMediaSession::Backends callBackends)
    {
        SessionStore::setSecretStore(vault);
        ApiClient::useBaseUrl(server.baseUrl());
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        root = std::make_unique<AppRoot>(&engine, std::move(callBackends));
    }
    ~ShellFixture()
    {
        root.reset();
        SessionStore::setSecretStore(nullptr);
        resetCurrentUserId();
    }

    ImProvider &im() { return root->provider(); }
    QQuickWindow *window() const { return root->window(); }

    // Starts the root and waits for its window to be made (not yet shown while start-up runs).
    bool makeWindow()
    {
        bool failed = false;
        const QObject scope;
        QObject::connect(root.get(), &AppRoot::windowFailed, &scope, [&failed] { failed = true; });
        root->start();
        return QTest::qWaitFor([&] { return window() != nullptr || failed; }, 5000) && window();
    }

    // Makes the window and waits until start-up has finished.
    bool start()
    {
        if (!makeWindow())
            return false;
        // Tall enough for the whole registration form without scrolling.
        window()->resize(1200, 1200);
        if (!QTest::qWaitForWindowExposed(window()))
            return false;
        if (QObject *host = item(QStringLiteral("dialogHost"), false))
            toasts.watch(host);
        return QTest::qWaitFor([this] { return !im().booting(); }, 5000);
    }

    QQuickItem *item(const QString &objectName, bool visibleOnly = true) const
    {
        return window() ? QmlWindow::find(window()->contentItem(), objectName, visibleOnly) : nullptr;
    }
    // The named item inside `within` (a page or a field).
    static QQuickItem *inside(QQuickItem *within, const QString &objectName)
    {
        return QmlWindow::find(within, objectName, true);
    }

    void click(QQuickItem *target) const
    {
        QVERIFY(target);
        const QPointF point = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
    }

    // Types into a form field as a user would: focus by click, then the keys.
    void type(const QString &field, const QString &text)
    {
        QQuickItem *f = item(field);
        QVERIFY2(f, qPrintable(field));
        QQuickItem *input = inside(f, QStringLiteral("formFieldInput"));
        QVERIFY(input);
        input->forceActiveFocus();
        input->setProperty("text", text);
    }
    // The error line under a form field; empty when none shows.
    QString errorOf(const QString &field) const
    {
        QQuickItem *f = item(field);
        QQuickItem *line = f ? inside(f, QStringLiteral("formFieldError")) : nullptr;
        return line ? line->property("text").toString() : QString();
    }

    // A server on which signing in as `userId` and the whole session entry succeed.
    void scriptSession(const QString &userId, std::chrono::milliseconds loginDelay = {})
    {
        const QJsonObject profile{{QStringLiteral("id"), userId}, {QStringLiteral("nickname"), userId}};
        server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
            FakeReply::ok(QJsonObject{{QStringLiteral("token"), QStringLiteral("tok-") + userId},
                              {QStringLiteral("user"), profile}})
                .after(loginDelay));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeReply::ok(profile));
        server.on(
            QStringLiteral("GET"), QStringLiteral("/api/v1/call-features"), FakeReply::ok(QJsonObject{}));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/settings"), FakeReply::ok(QJsonObject{}));
        server.on(
            QStringLiteral("GET"), QStringLiteral("/api/v1/im/credentials"), FakeReply::ok(QJsonObject{}));
        server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/devices"), FakeReply::ok());
        server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices"), FakeReply::ok());
    }

    // Signs in through the provider (not the page) and waits for the main window.
    // Not a coroutine: clang-tidy 16 also flags a function because the lambda it starts is one.
    bool signIn(const QString &userId) // NOLINT(cppcoreguidelines-avoid-reference-coroutine-parameters)
    {
        scriptSession(userId);
        bool done = false;
        auto run = [](ImProvider *im, QString id, bool *done) -> QCoro::Task<> {
            co_await im->login(id, QStringLiteral("secret"));
            *done = true;
        };
        run(&im(), userId, &done);
        return QTest::qWaitFor([&] { return done; }, 5000)
            && QTest::qWaitFor([this] { return item(QStringLiteral("homeShell")) != nullptr; }, 5000);
    }
};
