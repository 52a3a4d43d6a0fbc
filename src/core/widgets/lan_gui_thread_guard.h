#pragma once

#include "core/repository/lan_call_guard.h"

namespace tavrin {

// Arms the LAN client's guard (debug and test builds): a call made on the
// application's thread while a window or screen made since the last baseline
// is shown is refused, and report (when given) hears it first. Work before the
// first window (start-up, a test's own setup of its machines) is not refused.
void installLanGuiThreadGuard(LanGuiThreadGuard::Reporter report = nullptr);
// Tests: the widgets alive now (left over by an earlier test) no longer count.
void resetLanGuiThreadGuardBaseline();

}  // namespace tavrin
