#include "platform/timed_id.h"

#include "platform/ids.h"

namespace tavrin {

std::string timedId(std::string_view prefix, const ::tavrin::DateTime& at, std::string_view tail) {
    // The first eight digits of a version-4 UUID are all random.
    const std::string random = uuidV4().substr(0, 8);
    std::string out(prefix);
    out += '_';
    out += std::to_string(at.millisecondsSinceEpoch());
    out += '_';
    out += random;
    out += tail;
    return out;
}

}  // namespace tavrin
