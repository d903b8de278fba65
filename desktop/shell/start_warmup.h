#pragma once

#include <thread>

// Loads on a thread of its own what the first frame and the first server connection need and the
// start would otherwise load on the main thread, one after the other: the graphics driver, which the
// first OpenGL context loads (under Mesa tens of megabytes to map and relocate), and the TLS backend,
// which every web socket loads on construction, a plain one too. Meanwhile the main thread restores
// the session and the loader thread loads the window's types. Made once the application exists; the
// destructor waits for the thread.
class StartWarmup {
public:
    StartWarmup();
    ~StartWarmup();
    StartWarmup(const StartWarmup &) = delete;
    StartWarmup &operator=(const StartWarmup &) = delete;

private:
    std::thread _thread;
};
