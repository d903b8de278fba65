#pragma once

#include "mobile/widgets/im_provider_qml.h"
#include "support/backend_session.h"
#include "support/qml_test_support.h"

#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

// One person signed in through a real provider that the pages reach as their `ImProvider`, over the
// fake backend, and the window that hosts the pages under test: a section, or pages pushed on a
// navigator as the desktop's panel shows them. Each case's init() starts it and its cleanup() ends it
// with stopSession().
struct PageSession : BackendSession {
    std::unique_ptr<ImProvider> im;
    std::unique_ptr<QmlWindow> w;

    // Installed before any page loads, as the application root does; the sign-in's error, if any.
    std::optional<QString> signIn(const QString &username = QStringLiteral("demo"))
    {
        im = std::make_unique<ImProvider>();
        ImProviderQml::install(im.get());
        return QCoro::waitFor(im->login(username, kFakePassword));
    }
    bool show(const QByteArray &harness)
    {
        w = std::make_unique<QmlWindow>();
        return w->load(harness);
    }
    // Pushes a page with a function of the harness, which the first page of a case loads; see
    // QmlWindow::push.
    QObject *openPage(const QByteArray &harness, const char *function, const QVariantList &args)
    {
        if (!w && !show(harness))
            return nullptr;
        return w->push(function, args);
    }
    // The window's look-ups and taps, as the cases say them.
    QString textOf(const QString &objectName) const { return w->textOf(objectName); }
    bool shown(const QString &objectName) const { return w->shown(objectName); }
    QString snack() const { return w->snack(); }
    QString toast() const { return w->toast(); }
    void tap(const QString &objectName) const { w->tap(objectName); }
    void tapInPopup(const QString &objectName) const { w->tapInPopup(objectName); }

    // The window goes before the provider its pages hold, and both before the server.
    void stopSession()
    {
        w.reset();
        ImProviderQml::install(nullptr);
        im.reset();
        stopBackend();
    }
};
