#include "core/database/isar_models/stocks/stock_isar_support.h"

namespace tavrin {

namespace {
Json stockIsarDecode(std::string_view property, const std::string& text) {
    try {
        return json::parseText(text);
    } catch (const JsonReadError& e) {
        throw JsonReadError(std::string(property), e.problem());
    }
}
}  // namespace

Json decodeStoredJsonArray(std::string_view property, const std::string& text) {
    Json j = stockIsarDecode(property, text);
    if (!j.is_array()) throw JsonReadError::expected(std::string(property), "liste attendue");
    return j;
}

Json decodeStoredJsonObject(std::string_view property, const std::string& text) {
    Json j = stockIsarDecode(property, text);
    if (!j.is_object()) throw JsonReadError::expected(std::string(property), "objet attendu");
    return j;
}

}  // namespace tavrin
