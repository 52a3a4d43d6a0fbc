/*
 * Resolves icon names by binary search in a constant table compiled in from an include file,
 * trying a name with a style suffix again without it. Apart from that, a mutex-guarded list keeps
 * the names reported as unresolved; the lookup never adds to it, so callers report a failed name
 * themselves.
 */
#include "core/theme/material_icons.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "platform/log.h"

namespace tavrin {

namespace {

constexpr MaterialIconEntry kMaterialIconTable[] = {
#include "core/theme/material_icon_table.inc"
};

// The strict comparison rejects duplicates as well as misplaced names. Order is by character code,
// so "a_b" comes before "ab".
constexpr bool materialIconTableSorted() {
    for (std::size_t i = 1; i < std::size(kMaterialIconTable); ++i)
        if (!(kMaterialIconTable[i - 1].name < kMaterialIconTable[i].name)) return false;
    return true;
}
static_assert(materialIconTableSorted(), "the icon table is searched by halves: keep it in name order");

std::uint32_t materialIconExact(std::string_view name) {
    auto it = std::lower_bound(std::begin(kMaterialIconTable), std::end(kMaterialIconTable), name,
                               [](const MaterialIconEntry& e, std::string_view n) { return e.name < n; });
    // lower_bound gives the first name not below the one sought, which may be another name or the
    // end.
    return it != std::end(kMaterialIconTable) && it->name == name ? it->codePoint : 0;
}

constexpr std::array<std::string_view, 3> kMaterialIconStyleSuffixes{"_outlined", "_rounded", "_sharp"};

struct UnresolvedIconNames {
    std::mutex mutex;
    std::vector<std::string> names;
};
UnresolvedIconNames& unresolvedIconNameStore() {
    static UnresolvedIconNames store;
    return store;
}

}  // namespace

std::span<const MaterialIconEntry> materialIconTable() { return kMaterialIconTable; }

std::uint32_t materialIconCodePoint(std::string_view name) {
    if (auto point = materialIconExact(name)) return point;
    for (auto suffix : kMaterialIconStyleSuffixes) {
        // The size test keeps a bare "_outlined" from becoming an empty name. One suffix at most
        // is cut: "home_rounded" (12 characters less 8) gives "home".
        if (name.size() > suffix.size() && name.ends_with(suffix))
            return materialIconExact(name.substr(0, name.size() - suffix.size()));
    }
    return 0;
}

}  // namespace tavrin

namespace tavrin {

void noteUnresolvedIconName(std::string_view name) {
    UnresolvedIconNames& store = unresolvedIconNameStore();
    {
        // Search and insertion share one lock, so two threads noting the same name log it once.
        // The lock is released before logging.
        const std::lock_guard lock(store.mutex);
        if (std::find(store.names.begin(), store.names.end(), name) != store.names.end()) return;
        store.names.emplace_back(name);
    }
    log::warning("No icon glyph for the name \"" + std::string(name) + "\"");
}

void forgetUnresolvedIconName(std::string_view name) {
    UnresolvedIconNames& store = unresolvedIconNameStore();
    const std::lock_guard lock(store.mutex);
    std::erase(store.names, name);
}

std::vector<std::string> unresolvedIconNames() {
    UnresolvedIconNames& store = unresolvedIconNameStore();
    const std::lock_guard lock(store.mutex);
    return store.names;
}

}  // namespace tavrin
