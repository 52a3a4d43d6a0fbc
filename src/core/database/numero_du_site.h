#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// The numbers that stay unique across every site of a shop (its treasury
// accounts' and operations' numbers) are counted by each site on its own
// counter. Two sites mirrored through the cloud would then give one number
// to two records, and each would refuse the other's at the pull. A site the
// cloud numbered (1 and above) writes its number after the counter's:
// "CA-001-3", "OPT-2026-00042-3"; site 0 (a shop that never joined the
// cloud, and every number drawn before) keeps the plain form "CA-001".
// The counter stays where the users read it, its width and the numbers
// already stored stay as they are, and no counter's size can reach another
// site's numbers.
inline std::string numeroDuSite(std::string numero, std::int64_t site) {
    if (site > 0) numero += "-" + std::to_string(site);
    return numero;
}

// The counter of the last dash-separated part of numero when it is all
// digits ("OPT-2026-00042" gives 42), else 0.
inline std::int64_t compteurFinal(std::string_view numero) {
    const auto dash = numero.rfind('-');
    const std::string_view digits = dash == std::string_view::npos ? std::string_view() : numero.substr(dash + 1);
    if (digits.empty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::int64_t n = 0;
    for (const char c : digits) n = n * 10 + (c - '0');
    return n;
}

// The counter of a number site drew ("OPT-2026-00042-3" for site 3 gives
// 42), 0 for a number of another site's form; on site 0 the counter of the
// plain form.
inline std::int64_t compteurDuSite(std::string_view numero, std::int64_t site) {
    if (site > 0) {
        const std::string suffixe = "-" + std::to_string(site);
        if (!numero.ends_with(suffixe)) return 0;
        numero.remove_suffix(suffixe.size());
    }
    return compteurFinal(numero);
}

}  // namespace tavrin
