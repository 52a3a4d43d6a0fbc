// Every benchmark report names the build it measured (compiler, build type,
// optimisation flags) in its context header.
#include <benchmark/benchmark.h>

#include "platform/build_info.h"

namespace {

const bool kBuildContextAdded = [] {
    benchmark::AddCustomContext("build", tavrin::buildDescription());
    return true;
}();

}  // namespace
