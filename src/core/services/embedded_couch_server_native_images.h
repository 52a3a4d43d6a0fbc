#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavrin {

// Pictures written to the LAN server are refused beyond this size.
inline constexpr std::size_t kLanImageMaxBytes = 20u * 1024u * 1024u;

// The category and file name of an image route: the path after the root
// must be "images/" followed by exactly two raw segments, and each segment,
// once its percent escapes are decoded, a plain name (not empty, not "." or
// "..", without "/", backslash or NUL), the category one of the image
// folders the application keeps. Anything else names no image.
std::optional<std::pair<std::string, std::string>> lanImageRoute(std::string_view routePath);

}  // namespace tavrin
