#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin {

// FNV-1a, 64 bits: the same value for the same text on every run and every
// machine (unlike std::hash), for names derived from text and for telling
// a changed body from an unchanged one.
constexpr std::uint64_t stableHash64(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

}  // namespace tavrin
