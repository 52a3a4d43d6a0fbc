#pragma once

#include <functional>

namespace tavrin {

// Work that belongs to no one screen (a sign-in, the window's last unlock, a
// created account's welcome notices): it runs on the screens' worker pool,
// which the application owns and joins as it ends, and done then runs on the
// main thread. done itself checks that whatever it touches is still there.
// Tests wait for it with ScreenLoad::waitForTests().
void runOnScreenWorkers(std::function<void()> work, std::function<void()> done);

}  // namespace tavrin
