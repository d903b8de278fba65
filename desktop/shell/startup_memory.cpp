#include "desktop/shell/startup_memory.h"

#include <QQuickWindow>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Long enough for what the first frame set going (the first replies, the rows' pictures) to have
// come and gone, soon enough that the pages go back while the client is still idle after its start.
constexpr int settleMs = 2000;

} // namespace

void releaseStartupMemory(QQuickWindow *window)
{
#if defined(__GLIBC__)
    if (!window)
        return;
    QObject::connect(window, &QQuickWindow::frameSwapped, window,
        [] { QTimer::singleShot(settleMs, [] { malloc_trim(0); }); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
#else
    Q_UNUSED(window);
#endif
}
