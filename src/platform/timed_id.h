#pragma once

#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace tavrin {

// Identifier of a record that carries the time it was made: the prefix, "_",
// the milliseconds since 1970 of at, "_", eight random hexadecimal digits and
// the tail ("ecr_1735689600000_3f2b8c1e", "op_1735689600000_9a4d4e7f_in").
// The random part keeps two records made within one millisecond (two
// postings of one event, two machines) from replacing each other.
std::string timedId(std::string_view prefix, const ::tavrin::DateTime& at, std::string_view tail = {});

}  // namespace tavrin
