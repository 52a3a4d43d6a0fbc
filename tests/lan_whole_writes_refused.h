#pragma once

// What the client machines' data layer tests share: each whole-record write
// of a table is refused with the text that sends the user to the server's
// own operation, before anything travels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/repository/data_repository_core.h"

namespace tavrin::testing {

using LanWholeWrites = std::vector<std::pair<const char*, std::function<void()>>>;

inline void expectWholeWritesRefused(const LanWholeWrites& writes) {
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const LanWriteError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("Cette modification passe par le serveur : ")) << e.what();
        }
    }
}

}  // namespace tavrin::testing
