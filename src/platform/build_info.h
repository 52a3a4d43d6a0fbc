#pragma once

namespace tavrin {

// The compiler, build type and optimisation flags this library was built
// with, e.g. "GNU Release -O2 -DNDEBUG": benchmarks print it beside their
// figures, so that a figure always says which build it measured.
const char* buildDescription();

}  // namespace tavrin
