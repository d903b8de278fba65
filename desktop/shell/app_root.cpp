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
    _provider->setIncomingCallHook(nullptr);
}

bool AppRoot::start()
{
    fireAndForget(_provider->boot(), "boot");
    QQmlComponent component(_engine, QUrl(QString::fromLatin1(kWindowUrl)));
    QObject *made = component.create();
    _window = qobject_cast<QQuickWindow *>(made);
    if (!_window) {
        qWarning().noquote() << "the window could not be made:" << component.errorString();
        delete made;
        return false;
    }
    _window->show();
    return true;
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
    QMetaObject::invokeMethod(_window, "openIncomingCall", Q_ARG(QVariant, sessionId));
}
