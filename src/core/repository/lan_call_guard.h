#pragma once

#include <stdexcept>
#include <string>

namespace tavrin {

// A LAN call (lanRequest) made on the GUI thread, which would freeze the window for its
// round trip (up to the write time-out). Debug and test builds (NDEBUG not
// defined) raise it from lanRequest, naming the call, so that a screen's road
// left on the main thread fails in its tests rather than in a user's hands.
class LanCallOnGuiThread : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// What the guard asks and whom it tells: isGuiThread says whether the calling
// thread is the one that runs the screens (with screens open), report hears
// the call before it is refused (the tests' main fails the running test with
// it, as an exception may be caught and logged on its way up). Either may be
// null; nothing is checked until a probe is installed. Release builds check
// nothing.
struct LanGuiThreadGuard {
    using Probe = bool (*)();
    using Reporter = void (*)(const std::string& call);
    static void install(Probe isGuiThread, Reporter report);
    static Reporter reporter();
    // Whether this build checks at all.
    static bool compiledIn();
};
}  // namespace tavrin
