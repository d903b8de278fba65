#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <atomic>

class ImProvider;
class QQuickItem;
class QQuickWindow;

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// Start-up and shutdown timings on the log, for measuring the client from outside: the first frame
// on screen, the first frame that shows conversation rows, the window's close and the end of main.
// Off unless "tavro.startup.info" is enabled (QT_LOGGING_RULES), and then it costs one look at the
// window per frame until the rows have shown. Times are steady-clock milliseconds, the clock a
// measuring process on the same machine reads too.
class StartupTrace : public QObject {
    Q_OBJECT
public:
    // Watches `window` when the category is enabled; does nothing otherwise.
    static void install(QQuickWindow *window);
    // Logs "session_ready" once `provider`'s "booting" property has turned false.
    static void watchSession(ImProvider *provider);
    // Logs `event` with the current time when the category is enabled.
    static void mark(const char *event);

    static double nowMs();

    // Marks `event` when it goes out of scope.
    struct EndMark {
        explicit EndMark(const char *event)
            : event(event)
        {
        }
        ~EndMark() { mark(event); }
        EndMark(const EndMark &) = delete;
        EndMark &operator=(const EndMark &) = delete;
        const char *event;
    };

private:
    explicit StartupTrace(QQuickWindow *window);
    bool _rowsShown() const;
    void _log(double at, bool first, bool list);

    QPointer<QQuickWindow> _window;
    std::atomic<bool> _rowsInScene{false};
    std::atomic<bool> _rowsSynced{false};
    std::atomic<bool> _firstSwapped{false};
    std::atomic<bool> _listSwapped{false};
};
