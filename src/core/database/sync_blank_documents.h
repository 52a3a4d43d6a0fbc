#pragma once

#include <optional>
#include <string_view>

#include "platform/json.h"

namespace tavrin {

// The document of a mirrored collection's record as its model writes an
// unfilled one (every key the model writes, each at its default); none for
// a collection not mirrored or without a row model of its own.
std::optional<Json> syncBlankDocument(std::string_view collection);

}  // namespace tavrin
