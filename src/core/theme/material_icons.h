#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tavrin {

// Every icon of the application is named by its Material name ("point_of_sale",
// "inventory_2_outlined") and drawn from the one icon font. This is the single
// place that turns a name into the font's code point, so that names stored in
// settings and names written in code resolve alike.
//
// A name the font lacks but that ends in "_outlined", "_rounded" or "_sharp"
// resolves to its base glyph: the font carries one style only, and a stored
// name written for another style must still show its icon. Gives 0 for a name
// that does not resolve.
std::uint32_t materialIconCodePoint(std::string_view name);

struct MaterialIconEntry {
    std::string_view name;
    std::uint32_t codePoint;
};

// Every name the font knows, in name order (for icon pickers).
std::span<const MaterialIconEntry> materialIconTable();

}  // namespace tavrin
