#include "desktop/shell/start_warmup.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGui/qtguiglobal.h>
#include <QtNetwork/qtnetworkglobal.h>
#if QT_CONFIG(opengl)
#include <QOpenGLContext>
#endif
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

StartWarmup::StartWarmup()
{
    // Only where the scene graph will draw with OpenGL: elsewhere (Direct3D on Windows, the software
    // renderer of the tests) a context would load a driver that nothing uses.
    const bool openGl = QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL;
    _thread = std::thread([openGl] {
#if QT_CONFIG(opengl)
        if (openGl) {
            QOpenGLContext context;
            context.create();
        }
#else
        Q_UNUSED(openGl);
#endif
#if QT_CONFIG(ssl)
        if (QSslSocket::supportsSsl())
            QSslConfiguration::defaultConfiguration();
#endif
    });
}

StartWarmup::~StartWarmup()
{
    if (_thread.joinable())
        _thread.join();
}
