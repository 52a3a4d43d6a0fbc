#pragma once

// The server machine's deletion journal is the process's own file (its
// documents folder's), shared by every test of the process: a test reads
// only the entries written after it began.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/services/journal_operation_service.h"
#include "platform/json.h"

namespace tavrin::testing {

class ServerJournalSince {
public:
    ServerJournalSince() {
        const Json avant = read();
        last_ = avant.empty() ? std::string() : avant.back().dump();
    }

    // The entries of one record written since construction. The journal
    // drops its oldest entries when full: the start is after the last entry
    // found then, wherever that entry now is.
    std::vector<Json> entries(const std::string& recordId) const {
        std::vector<Json> out;
        bool apres = last_.empty();
        for (const auto& e : read()) {
            if (!apres) {
                apres = e.dump() == last_;
                continue;
            }
            if (e.value("recordId", std::string()) == recordId) out.push_back(e);
        }
        return out;
    }
    std::size_t count(const std::string& recordId) const { return entries(recordId).size(); }

private:
    static Json read() {
        std::ifstream in(JournalOperationService::instance().file());
        if (!in) return Json::array();
        std::stringstream s;
        s << in.rdbuf();
        Json j = Json::parse(s.str(), nullptr, false);
        return j.is_array() ? j : Json::array();
    }
    std::string last_;
};

}  // namespace tavrin::testing
