/*
 * Returns the description and version that the build passes in as macros, or the placeholders
 * below when it passes none.
 */
#include "platform/build_info.h"

#ifndef TAVRIN_BUILD_DESCRIPTION
#define TAVRIN_BUILD_DESCRIPTION "unknown build"
#endif

#ifndef TAVRIN_VERSION
#define TAVRIN_VERSION "0.0.0"
#endif

namespace tavrin {

const char* buildDescription() { return TAVRIN_BUILD_DESCRIPTION; }

const char* applicationVersion() { return TAVRIN_VERSION; }

}  // namespace tavrin
