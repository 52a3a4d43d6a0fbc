#pragma once

namespace tavrin {

// The compiler, build type and optimisation flags this library was built
// with, e.g. "GNU Release -O2 -DNDEBUG": benchmarks print it beside their
// figures, so that a figure always says which build it measured.
const char* buildDescription();

// The version of this release, the package's ("0.2"): each machine gives it
// to the server when it joins or signs in, so that a shop can tell which
// machine still runs an earlier one.
const char* applicationVersion();

}  // namespace tavrin
