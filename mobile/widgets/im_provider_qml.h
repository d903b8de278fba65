#pragma once

#include "mobile/providers/im_provider.h"

#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

// Makes the one ImProvider of the run reachable from every page as the singleton `ImProvider` of
// Tavro.Mobile. The application root creates the provider (and starts its boot) and hands it over
// with `install` before the first page loads; pages only read it.
struct ImProviderQml {
    Q_GADGET
    QML_FOREIGN(ImProvider)
    QML_NAMED_ELEMENT(ImProvider)
    QML_SINGLETON

public:
    static void install(ImProvider *provider);
    static ImProvider *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
};
