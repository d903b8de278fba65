/*
 * Owns the provider and the window and orders their lives. The provider is made and installed for
 * QML first; then its boot and the loading of the window's types run side by side, _makeWindow
 * creates the window and _showWhenStarted decides when it appears. Destruction goes the other way,
 * window first.
 */
#include "desktop/shell/app_root.h"

#include "mobile/core/api/async.h"
#include "mobile/providers/im_provider.h"
#include "mobile/widgets/im_provider_qml.h"
#include "mobile/widgets/popup_teardown.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariant>
#include "desktop/shell/startup_trace.h"
#include <utility>

AppRoot::AppRoot(QQmlEngine *engine, QObject *parent)
    : AppRoot(engine, CallMediaSession::desktopBackends(), parent)
{
}

AppRoot::AppRoot(QQmlEngine *engine, CallMediaSession::Backends callBackends, QObject *parent)
    : QObject(parent)
    , _engine(engine)
    , _provider(std::make_unique<ImProvider>(std::move(callBackends)))
{
    ImProviderQml::install(_provider.get());
    _provider->setIncomingCallHook([this](const QString &sessionId) { _incomingCall(sessionId); });
}

AppRoot::~AppRoot()
{
    closeWindow();
    // The hook captures this object, so it is taken out before the members go.
    _provider->setIncomingCallHook(nullptr);
}

void AppRoot::start()
{
    fireAndForget(_provider->boot(), "boot");
    _component = new QQmlComponent(_engine, QUrl(QString::fromLatin1(kWindowUrl)), QQmlComponent::Asynchronous, this);
    // Types the engine has already loaded leave the component ready at once.
    if (!_component->isLoading()) {
        // A failed load also counts as no longer loading; _makeWindow then reports the error.
        _makeWindow();
        return;
    }
    connect(_component, &QQmlComponent::statusChanged, this, [this](QQmlComponent::Status status) {
        if (status != QQmlComponent::Loading)
            _makeWindow();
    });
}

void AppRoot::_makeWindow()
{
    StartupTrace::mark("types_ready");
    // Freed below with deleteLater, since this can run inside the component's own statusChanged
    // signal.
    QQmlComponent *component = std::exchange(_component, nullptr);
    QObject *made = component->isReady() ? component->create() : nullptr;
    // A root object that is not a window casts to null; made still points to it and is deleted
    // below.
    _window = qobject_cast<QQuickWindow *>(made);
    if (!_window) {
        qWarning().noquote() << "the window could not be made:" << component->errorString();
        delete made;
        component->deleteLater();
        emit windowFailed();
        return;
    }
    component->deleteLater();
    emit windowMade(_window);
    _showWhenStarted();
}

void AppRoot::_showWhenStarted()
{
    if (!_provider->booting()) {
        _window->show();
        return;
    }
    _showDeadline.setSingleShot(true);
    _showDeadline.setInterval(kShowDeadlineMs);
    // Shared by the deadline and the boot watch: whichever comes first stops the timer and drops
    // the connection, so the other does not follow. The window is checked because closeWindow may
    // have destroyed it during the wait.
    const auto show = [this] {
        _showDeadline.stop();
        disconnect(_bootWatch);
        if (_window && !_window->isVisible())
            _window->show();
    };
    connect(&_showDeadline, &QTimer::timeout, this, show);
    // After the views' own handlers of the same signal (connected when the window was made), so the
    // window shows what follows the start-up, not the starting page.
    _bootWatch = connect(_provider.get(), &ImProvider::changed, this, [this, show] {
        if (!_provider->booting())
            show();
    });
    _showDeadline.start();
}

void AppRoot::closeWindow()
{
    if (!_window)
        return;
    closePopupsNow(_window);
    delete _window.data();
}

void AppRoot::_incomingCall(const QString &sessionId)
{
    // Before the window exists there is no navigator to put the call screen on.
    if (!_window)
        return;
    // Found by name at run time; an untyped parameter of a QML function is a QVariant, hence the
    // wrapping.
    QMetaObject::invokeMethod(_window, "openIncomingCall", Q_ARG(QVariant, sessionId));
}
