#pragma once

// What every walk-through screenshot tool starts from: the fake server with the devserver's demo seed,
// the demo account signed in, and the app's window (Material style, app fonts, AppTheme colours) around
// the tool's page. The tool adds its own options, steps and waits, and grabs the window into PNGs:
//
//   QGuiApplication app(argc, argv);
//   QCommandLineParser parser;
//   ShotSession::addOptions(parser);
//   parser.addOption(...);           // the tool's own
//   ShotSession shot(parser);
//   if (!shot.signIn() || !shot.open({.body = kPage, .name = QStringLiteral("MyShot.qml")}))
//       return 1;
//   return shot.grabAfter(1500);
//
// Such a tool links tavro_shot_session and runs under a virtual display (xcb), as a real window.

#include "mobile/providers/im_provider.h"
#include "support/fake_backend.h"
#include "support/fake_server.h"
#include "support/qml_test_support.h"
#include "support/temp_key_value_store.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class ShotSession {
public:
    // The window's QML: `body` goes inside the app's ApplicationWindow, whose root has a `dark`
    // property (set from --dark) and uses `window` as its id.
    struct Window {
        QByteArray body;
        // Labels the source in QML warnings.
        QString name;
        QSize size{1124, 760};
        // Set on the root as it is made, before its first frame.
        QVariantMap properties = {};
    };

    // The command line every tool shares: what to write (`output` says what it is) and --dark. The
    // tool adds its own options after these.
    static void addOptions(QCommandLineParser &parser, const QString &output = QStringLiteral("PNG to write"));

    // Reads the command line (shows the help and ends the program unless it names one output), sets
    // the style and fonts, and seeds the fake server; before the first QML is loaded.
    explicit ShotSession(QCommandLineParser &parser);
    ~ShotSession();
    ShotSession(const ShotSession &) = delete;
    ShotSession &operator=(const ShotSession &) = delete;

    // Signs in as the seed's main demo account; false, with the server's reason, when it refuses.
    bool signIn();
    // The conversation the signed-in account sees under that title; empty if none.
    QString chatTitled(const QString &title) const;

    // Makes the window, sets --dark and shows it; false, with QML's errors, when it cannot be made.
    bool open(const Window &window);

    const QString &output() const { return _output; }
    FakeServer &server() { return _server; }
    FakeBackend &backend() { return _backend; }
    ImProvider &im() { return *_im; }
    QQuickWindow *window() const { return _view ? _view->window() : nullptr; }
    QObject *root() const { return _view ? _view->root() : nullptr; }

    // Writes what the window shows now; false, with a warning, when it could not.
    bool grab(const QString &path) const;
    // Runs `step` after `ms` of the event loop, unless the window is gone by then.
    void after(int ms, std::function<void()> step) const;
    // Runs the event loop for `ms`, then grabs the window into the output and closes its popups; the
    // program's exit status.
    int grabAfter(int ms);

private:
    QString _output;
    bool _dark = false;
    QString _account;
    QString _password;
    TempKeyValueStore _kv;
    FakeServer _server;
    FakeBackend _backend{&_server};
    std::unique_ptr<ImProvider> _im;
    std::unique_ptr<QmlWindow> _view;
};
