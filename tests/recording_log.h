#pragma once

#include <string>
#include <vector>

#include "platform/json.h"

namespace tavrin::testing {

// What a recording repository was asked, in order: the operation's name and
// its arguments in JSON form (records by their toJson, identifiers as text).
class RecordingLog {
public:
    struct Call {
        std::string operation;
        Json arguments;
    };
    virtual ~RecordingLog() = default;

    void record(std::string operation, Json arguments = Json::array()) {
        calls.push_back({std::move(operation), std::move(arguments)});
    }
    // The names of the calls made, in order.
    std::vector<std::string> operations() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.operation);
        return out;
    }
    const Call* last() const { return calls.empty() ? nullptr : &calls.back(); }

    std::vector<Call> calls;
};

}  // namespace tavrin::testing
