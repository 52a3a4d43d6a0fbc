#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// Identifier of a new record: the prefix, "-" and a random UUID version 4,
// e.g. "vente-3f2b8c1e-9a4d-4e7f-b1c2-0d9e8f7a6b5c".
std::string generateId(std::string_view prefix);
// Random UUID version 4 in canonical lower-case form (8-4-4-4-12 hex digits),
// from the secure random source. Throws std::runtime_error when that source fails.
std::string uuidV4();

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256Hex(std::string_view data);
// Standard Base64 with padding, no line breaks.
std::string base64Encode(std::string_view data);
// none on text that is not padded standard Base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace tavrin
