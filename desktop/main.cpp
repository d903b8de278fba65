#include "desktop/shell/qml_modules.h"
#include "desktop/shell/app_root.h"
#include "desktop/shell/qt_translations.h"
#include "desktop/shell/resize_redraw.h"
#include "desktop/shell/start_warmup.h"
#include "desktop/shell/startup_memory.h"
#include "desktop/shell/startup_trace.h"
#include "mobile/core/config/app_config.h"
#include "mobile/core/io/device_services.h"
#include "mobile/core/theme/app_fonts.h"
#include "mobile/providers/im_provider.h"
#include "mobile/widgets/popup_teardown.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdio>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

TAVRO_IMPORT_QML_MODULES()

namespace {

struct ConfigOutcome {
    bool done = false;
    std::optional<QString> failure;
};

QCoro::Task<> loadConfig(ConfigOutcome *outcome, QEventLoop *loop)
{
    try {
        co_await AppConfig::load();
    } catch (const AppConfigError &e) {
        outcome->failure = e.message();
    } catch (const std::exception &e) {
        outcome->failure = QString::fromUtf8(e.what());
    } catch (...) {
        outcome->failure = QStringLiteral("无法读取 config.json");
    }
    outcome->done = true;
    loop->quit();
}

// Waits for the configuration on a loop of its own. A failure must end the program with its text:
// QCoro::waitFor never returns from a task that throws, which would leave a process with no window.
std::optional<QString> waitForConfig()
{
    ConfigOutcome outcome;
    QEventLoop loop;
    auto task = loadConfig(&outcome, &loop);
    if (!outcome.done)
        loop.exec();
    return outcome.failure;
}

} // namespace

int main(int argc, char *argv[])
{
    // Each marks the end of what is declared after it, so the shutdown log shows what each teardown costs.
    const StartupTrace::EndMark appGone("app_gone");
    // Before the application: what loading the program and its libraries cost.
    StartupTrace::mark("entry");
#if defined(__GLIBC__)
    // The threads beside the main one (the type loader, the network, the start-up warm-up) allocate
    // little, but glibc gives each an arena of its own, which keeps what its thread freed: the
    // warm-up's driver context stays resident there for good. Two arenas, and freed memory is
    // reused where the window needs it.
    mallopt(M_ARENA_MAX, 2);
#endif
#if defined(Q_OS_LINUX)
    // The scene is drawn on the main thread. A render thread buys this window nothing, as it draws no
    // frame at rest, and here it costs memory: FreeType's faces are per thread, so each font is opened
    // a second time there, and the glyph data of the CJK faces sits in memory twice (about 10 MB).
    // A render loop chosen in the environment still wins.
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
#endif
    QGuiApplication app(argc, argv);
    StartupTrace::mark("main");
    const StartWarmup warmup;
    QGuiApplication::setApplicationName(QStringLiteral("TAVRO"));
    QGuiApplication::setOrganizationName(QStringLiteral("TAVRO"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Text is drawn as the platform rasterises it, at the size it is shown, as a desktop window's text
    // is. Distance-field glyphs suit text that scales; each CJK glyph would cost a field of its own,
    // built on the first frame.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    appfonts::install();
    qttranslations::install();

    if (const std::optional<QString> failure = waitForConfig()) {
        std::fprintf(stderr, "%s\n", failure->toLocal8Bit().constData());
        return 1;
    }

    const StartupTrace::EndMark engineGone("engine_gone");
    QQmlApplicationEngine engine;
    // Qt 6.4 does not search the module resource prefix on its own.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const StartupTrace::EndMark rootGone("root_gone");
    AppRoot root(&engine);
    device::setNetwork(root.provider().api().network());
    // Qt 6.4 crashes when a window goes while one of its popups is still shown.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &root, [&root] { closePopupsNow(root.window()); });
    QObject::connect(&root, &AppRoot::windowMade, &root, [](QQuickWindow *window) {
        StartupTrace::mark("window_made");
        StartupTrace::install(window);
        if (QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL)
            redrawAfterResize(window);
        releaseStartupMemory(window);
    });
    // Queued: a failure found while starting comes before the event loop that it must end.
    QObject::connect(&root, &AppRoot::windowFailed, &app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    StartupTrace::watchSession(&root.provider());
    root.start();
    const int status = app.exec();
    StartupTrace::mark("event_loop_left");
    root.closeWindow();
    StartupTrace::mark("window_gone");
    return status;
}
