#include "platform/build_info.h"

#ifndef TAVRIN_BUILD_DESCRIPTION
#define TAVRIN_BUILD_DESCRIPTION "unknown build"
#endif

namespace tavrin {

const char* buildDescription() { return TAVRIN_BUILD_DESCRIPTION; }

}  // namespace tavrin
