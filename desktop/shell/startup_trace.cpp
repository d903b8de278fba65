/*
 * Logs the times at which the start reaches its steps: marked events, the end of the session's
 * boot, the first frame and the first frame with chat rows. For the rows, flags pass from
 * afterAnimating through beforeSynchronizing to frameSwapped, so the logged time belongs to a
 * frame that contains them. With the category's info level off, mark logs nothing and neither
 * watcher is created.
 */
#include "desktop/shell/startup_trace.h"

#include "mobile/providers/im_provider.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>

Q_LOGGING_CATEGORY(lcStartup, "tavro.startup", QtWarningMsg)

namespace {

// Searches depth first, the item itself included, and follows the visual tree, not QObject
// ownership. Gives null when nothing matches.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

double StartupTrace::nowMs()
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is set, but its zero is arbitrary: only
    // differences between marks mean something.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void StartupTrace::mark(const char *event)
{
    if (lcStartup().isInfoEnabled())
        qCInfo(lcStartup, "%s at_ms=%.1f", event, nowMs());
}

void StartupTrace::watchSession(ImProvider *provider)
{
    if (!provider || !lcStartup().isInfoEnabled())
        return;
    // Serves as the connection's context, so deleting it after the first match ends the watch; as
    // the provider's child it also goes when the provider does.
    auto *watcher = new QObject(provider);
    connect(provider, &ImProvider::changedParts, watcher, [provider, watcher](const ChangeSet &what) {
        if (!what.has(ChangeSet::session) || provider->booting())
            return;
        mark("session_ready");
        watcher->deleteLater();
    });
}

void StartupTrace::install(QQuickWindow *window)
{
    if (!window || !lcStartup().isInfoEnabled())
        return;
    new StartupTrace(window);
}

StartupTrace::StartupTrace(QQuickWindow *window)
    : QObject(window)
    , _window(window)
{
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, [] { mark("window_closed"); });
    // After the items are polished and before the scene is synchronised: what is seen here is what
    // the next synchronised frame will show.
    connect(window, &QQuickWindow::afterAnimating, this, [this] {
        if (!_rowsInScene && _rowsShown())
            _rowsInScene = true;
    });
    // A threaded render loop emits these two on its render thread, in frame order: the frame
    // swapped after the first synchronisation with rows is the first one that shows them.
    connect(
        window, &QQuickWindow::beforeSynchronizing, this,
        [this] {
            if (_rowsInScene)
                _rowsSynced = true;
        },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            // Taken at the swap itself, because the queued _log runs later, on this object's
            // thread.
            const double at = nowMs();
            // exchange returns the old value, so this is true for one frame only. The list flag
            // below stays untouched until rows have been synchronised.
            const bool first = !_firstSwapped.exchange(true);
            const bool list = _rowsSynced && !_listSwapped.exchange(true);
            if (first || list)
                QMetaObject::invokeMethod(this, [this, at, first, list] { _log(at, first, list); },
                    Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

bool StartupTrace::_rowsShown() const
{
    QQuickItem *list = findItem(_window ? _window->contentItem() : nullptr, QStringLiteral("chatList"));
    if (!list || !list->isVisible() || list->property("count").toInt() <= 0)
        return false;
    const auto *content = list->property("contentItem").value<QQuickItem *>();
    if (!content)
        return false;
    const QList<QQuickItem *> rows = content->childItems();
    // A positive count says only that the model has entries; a visible item with a height is asked
    // for as well.
    return std::any_of(rows.begin(), rows.end(), [](QQuickItem *row) { return row->isVisible() && row->height() > 0; });
}

void StartupTrace::_log(double at, bool first, bool list)
{
    if (first)
        qCInfo(lcStartup, "first_frame at_ms=%.1f", at);
    // The first frame can already hold the rows; both lines then carry the same time.
    if (list) {
        qCInfo(lcStartup, "list_frame at_ms=%.1f window=0x%llx", at,
            static_cast<unsigned long long>(_window ? _window->winId() : 0));
    }
}
