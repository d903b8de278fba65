#pragma once

#include <QString>

// Local file paths as the client meets them: in messages and profiles (from the server or from other
// users), from the user's own pickers, and from files this client wrote.
namespace localfile {
// "\\host\share\...", "//host/share/...", "\\?\UNC\..." and "file://host/..." name another machine.
// Touching one (even a stat) makes Windows connect and authenticate to that host, so such a path that
// came from outside is never looked at.
bool isNetworkPath(const QString &path);
// The file exists; false without touching anything for a network path.
bool exists(const QString &path);
} // namespace localfile

// The local files the client may hand to other applications: files the user picked and files this
// client wrote itself. A local path read from a message or a profile is not in it, so it is never
// opened, whatever it names.
class LocalFileRegistry {
public:
    static void remember(const QString &path);
    static bool isTrusted(const QString &path);
    // Tests start from a clean registry.
    static void clear();
};
