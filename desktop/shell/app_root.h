#pragma once

#include "mobile/core/call/call_media_session.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <memory>

class ImProvider;
class QQmlComponent;
class QQmlEngine;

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

    // How long a made window waits for the start-up before it shows its starting page.
    static constexpr int kShowDeadlineMs = 300;

    // Starts the session's start-up and, meanwhile, loads the window's QML on the engine's loader
    // thread, so the start-up's requests are answered while the types load; then makes the window
    // (windowMade, or windowFailed with the reason on the log). The window shows once the start-up has
    // ended or kShowDeadlineMs after it was made, whichever comes first: a quick start shows the main
    // window or the sign-in page as its first frame, without a starting page that flashes by.
    void start();
    // Closes the window's popups and destroys it, while the provider still lives.
    void closeWindow();

signals:
    // The window exists (and is not yet shown).
    void windowMade(QQuickWindow *window);
    void windowFailed();

private:
    void _makeWindow();
    void _showWhenStarted();
    void _incomingCall(const QString &sessionId);

    QQmlEngine *_engine = nullptr;
    std::unique_ptr<ImProvider> _provider;
    QQmlComponent *_component = nullptr;
    QPointer<QQuickWindow> _window;
    QTimer _showDeadline;
    QMetaObject::Connection _bootWatch;
};
