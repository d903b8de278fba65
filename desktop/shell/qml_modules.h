#pragma once

// A program that shows Tavro's QML names both modules once, at file scope, with this macro. Static
// libraries (the Windows build) need the plugins' import, or the linker drops the type registrations
// nobody references; a shared library registers its module when it is loaded.
#ifdef TAVRO_STATIC_QML_PLUGINS
#include <QtQml/QQmlExtensionPlugin>
#define TAVRO_IMPORT_QML_MODULES()                                                                           \
    Q_IMPORT_QML_PLUGIN(Tavro_MobilePlugin)                                                                  \
    Q_IMPORT_QML_PLUGIN(Tavro_DesktopPlugin)
#else
#define TAVRO_IMPORT_QML_MODULES()
#endif
