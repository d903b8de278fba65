#pragma once

#include "mobile/providers/im_provider.h"

#include <functional>
#include <memory>

// The tests' door into the provider's state: cases set up the state they need directly and read it
// back, while the application can only read it through the provider's const accessors.
struct ImProviderProbe {
    static SessionState &session(ImProvider &im) { return im._session; }
    static KeptState &kept(ImProvider &im) { return im._kept; }
    static const SessionState &session(const ImProvider &im) { return im._session; }
    static const KeptState &kept(const ImProvider &im) { return im._kept; }
    static bool &signedIn(ImProvider &im) { return im._signedIn; }
    static std::function<void(const QString &)> &incomingCallHook(ImProvider &im) { return im._onIncomingCall; }
};

inline ImProvider &probeTarget(ImProvider &im) { return im; }
inline const ImProvider &probeTarget(const ImProvider &im) { return im; }
inline ImProvider &probeTarget(ImProvider *im) { return *im; }
inline ImProvider &probeTarget(const std::unique_ptr<ImProvider> &im) { return *im; }

// What belongs to the signed-in person, and what the provider keeps across sign-outs.
template <typename P> decltype(auto) sessionOf(P &&im) { return ImProviderProbe::session(probeTarget(im)); }
template <typename P> decltype(auto) keptOf(P &&im) { return ImProviderProbe::kept(probeTarget(im)); }
