#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// A name a screen asked to draw that resolves to no glyph: kept once, in the
// order first asked, with one console line, so that a misspelt or missing
// name shows up rather than an empty space where the icon should be.
void noteUnresolvedIconName(std::string_view name);
// Every name noted so far in this process.
std::vector<std::string> unresolvedIconNames();
// Drops a name asked for on purpose (a test of the lookup itself).
void forgetUnresolvedIconName(std::string_view name);

}  // namespace tavrin
