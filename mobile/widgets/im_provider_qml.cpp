#include "mobile/widgets/im_provider_qml.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

namespace {
QPointer<ImProvider> &installed()
{
    static QPointer<ImProvider> provider;
    return provider;
}
} // namespace

void ImProviderQml::install(ImProvider *provider)
{
    installed() = provider;
}

ImProvider *ImProviderQml::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    ImProvider *provider = installed();
    if (!provider) {
        // Nobody handed one over (a page loaded on its own, as in a view test): the engine owns a
        // fresh, signed-out provider for its lifetime.
        provider = new ImProvider(qmlEngine);
        installed() = provider;
    }
    // The root owns the installed provider; QML must never collect it.
    QJSEngine::setObjectOwnership(provider, QJSEngine::CppOwnership);
    return provider;
}
