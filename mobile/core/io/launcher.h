#pragma once

#include <QUrl>

// Hands addresses and files to other applications. Replaceable so tests can record what would open.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Whether some application on this machine takes the address's scheme.
    virtual bool canOpen(const QUrl &url) = 0;
    // True when the system reports that an application took it.
    virtual bool open(const QUrl &url) = 0;
};

// QDesktopServices. Schemes other than web addresses and files are offered only where the system
// registers a handler for them, so an unknown scheme never pops up the system's "choose an app" prompt.
class DesktopLauncher : public Launcher {
public:
    bool canOpen(const QUrl &url) override;
    bool open(const QUrl &url) override;
};
