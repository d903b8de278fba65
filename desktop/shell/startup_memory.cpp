#include "desktop/shell/startup_memory.h"

#include <QQuickWindow>
#include <QTimer>

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Long enough for what the first frame set going (the first replies, the rows' pictures) to have
// come and gone, short enough to come before anyone looks at the memory the client holds.
constexpr int settleMs = 2000;

} // namespace

void releaseStartupMemory(QQuickWindow *window)
{
#if defined(__GLIBC__)
    if (!window)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection] {
        QObject::disconnect(*connection);
        QTimer::singleShot(settleMs, [] { malloc_trim(0); });
    }, Qt::QueuedConnection);
#else
    Q_UNUSED(window);
#endif
}
