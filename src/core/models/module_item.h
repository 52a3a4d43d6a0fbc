#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin {

// A module tile of the home screen. The screen it opens is named by an
// identifier that the shell resolves, so the tile stays a plain value.
struct ModuleItem {
    std::string title{};
    std::string description{};
    std::string icon{};              // icon name
    std::uint32_t color = 0;       // accent, ARGB
    std::uint32_t bgColor = 0;     // background, ARGB
    std::string screenId{};          // the screen the tile opens
    std::string moduleCode{};
    std::string category{};

    struct Changes {
        std::optional<std::string> title{};
        std::optional<std::string> description{};
    };
    // The user's own module names ("rename_modules") go on the tile this way.
    ModuleItem copyWith(const Changes& c) const;

    bool operator==(const ModuleItem&) const = default;
};

}  // namespace tavrin
