#include "features/clients/models/texte_tiers.h"

#include <limits>

#include "platform/text.h"

namespace tavrin::clients {

namespace {

// Byte length of the UTF-8 sequence starting with lead byte c (1 for a stray
// continuation byte, so that malformed text still advances).
std::size_t texteTiersSequenceLength(unsigned char c) {
    if (c >= 0xF0 && c <= 0xF7) return 4;
    if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}

int texteTiersDigit(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string premiersCaracteresMajuscules(std::string_view s, std::size_t n) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < n && end < s.size(); ++i)
        end += texteTiersSequenceLength(static_cast<unsigned char>(s[end]));
    if (end > s.size()) end = s.size();
    return text::toUpper(s.substr(0, end));
}

std::optional<std::int64_t> lireEntierSouple(std::string_view input) {
    const std::string trimmed = text::trim(input);
    std::string_view t = trimmed;
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    bool hex = false;
    if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        hex = true;
        t.remove_prefix(2);
    }
    if (t.empty()) return std::nullopt;
    const std::uint64_t base = hex ? 16 : 10;
    // Hexadecimal may fill all 64 bits; decimal stops at the signed range.
    const std::uint64_t limit = hex ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) +
                                          (negative ? 1u : 0u);
    std::uint64_t magnitude = 0;
    for (char c : t) {
        const int d = texteTiersDigit(c, hex);
        if (d < 0) return std::nullopt;
        if (magnitude > (limit - static_cast<std::uint64_t>(d)) / base) return std::nullopt;
        magnitude = magnitude * base + static_cast<std::uint64_t>(d);
    }
    // Two's complement wrap, well defined on unsigned values.
    const std::uint64_t bits = negative ? (~magnitude + 1u) : magnitude;
    return static_cast<std::int64_t>(bits);
}

}  // namespace tavrin::clients
