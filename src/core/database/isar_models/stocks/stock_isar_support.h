#pragma once

#include <string>
#include <string_view>

#include "platform/json.h"

namespace tavrin {

// A stored JSON text that must hold an array (or an object). Text that is not
// JSON (the empty text included) fails with a format error, JSON of another
// shape with a type error; both are JsonReadError naming the property.
Json decodeStoredJsonArray(std::string_view property, const std::string& text);
Json decodeStoredJsonObject(std::string_view property, const std::string& text);

// The elements of a stored array, each an object read by reader, errors
// naming the element ("lignesJson[2].quantite").
template <class F>
auto readStoredJsonList(std::string_view property, const std::string& text, F reader) {
    Json wrapper = Json::object();
    wrapper[std::string(property)] = decodeStoredJsonArray(property, text);
    return json::listOf(wrapper, property, reader);
}

}  // namespace tavrin
