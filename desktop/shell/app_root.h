#pragma once

#include "mobile/core/call/call_media_session.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class ImProvider;
class QQmlEngine;
#include <QQuickWindow>

// The application root: the one ImProvider of the run, handed to every page, the incoming-call hook,
// the start-up of the session and the window (TavroDesktopApp.qml, which makes DesktopNav and the
// gate). The provider outlives the window.
class AppRoot : public QObject {
    Q_OBJECT
public:
    static inline const char *const kWindowUrl = "qrc:/qt/qml/Tavro/Desktop/shell/TavroDesktopApp.qml";

    // Makes the provider, installs it for QML and sets its incoming-call hook.
    explicit AppRoot(QQmlEngine *engine, QObject *parent = nullptr);
    // The same over other media back-ends than this desktop's (a test that lets calls through).
    AppRoot(QQmlEngine *engine, CallMediaSession::Backends callBackends, QObject *parent = nullptr);
    ~AppRoot() override;

    ImProvider &provider() { return *_provider; }
    QQuickWindow *window() const { return _window; }

    // Starts the session's start-up without waiting for it and makes the window; false (with the
    // reason on the log) when the window could not be made.
    bool start();
    // Closes the window's popups and destroys it, while the provider still lives.
    void closeWindow();

private:
    void _incomingCall(const QString &sessionId);

    QQmlEngine *_engine = nullptr;
    std::unique_ptr<ImProvider> _provider;
    QPointer<QQuickWindow> _window;
};
