#pragma once

#include <future>
#include <utility>

namespace tavrin::testing {

// Runs work on a thread of its own and waits for it, handing back its result
// or its exception: what a test does as another machine, or to look at the
// server, while its screens are shown stays off the GUI thread, as the
// screens' own calls must.
template <class F>
auto offGuiThread(F&& work) -> decltype(work()) {
    return std::async(std::launch::async, std::forward<F>(work)).get();
}

}  // namespace tavrin::testing
