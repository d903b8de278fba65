#include "desktop/shell/resize_redraw.h"

#include <QQuickWindow>
#include <QSize>

#include <memory>

namespace {

// Touched only where the render loop emits the signals: synchronising happens with the window's
// own thread blocked, so its size can be read there on either loop.
struct FrameSizes {
    QSize synced;
    QSize swapped;
};

} // namespace

void redrawAfterResize(QQuickWindow *window)
{
    if (!window)
        return;
    auto sizes = std::make_shared<FrameSizes>();
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [window, sizes] { sizes->synced = window->size() * window->effectiveDevicePixelRatio(); },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, sizes] {
            const bool resized = sizes->swapped.isValid() && sizes->synced != sizes->swapped;
            sizes->swapped = sizes->synced;
            if (resized)
                QMetaObject::invokeMethod(window, [window] { window->update(); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}
