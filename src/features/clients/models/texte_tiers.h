#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Small text rules shared by the partner records (clients, party cards,
// groups, suppliers and their categories).
namespace tavrin::clients {

// The first n code points of s, upper-cased with Unicode rules ("é" gives
// "É"); fewer when s is shorter.
std::string premiersCaracteresMajuscules(std::string_view s, std::size_t n);

// An integer written as text the lenient way: decimal digits or hexadecimal
// digits after "0x" (or "0X"), an optional sign before either, white space
// around ignored. Decimal text must fit a signed 64-bit integer; hexadecimal
// text may use the full 64 bits (0xFFFFFFFFFFFFFFFF is -1). None otherwise.
std::optional<std::int64_t> lireEntierSouple(std::string_view text);

}  // namespace tavrin::clients
