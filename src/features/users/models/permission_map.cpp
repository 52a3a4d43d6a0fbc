/*
 * Keeps module codes with their granted keys in a vector searched linearly, so the order of
 * insertion survives a JSON round trip. The readers all end in fromObject, which adds entries
 * through set.
 */
#include "features/users/models/permission_map.h"

#include <algorithm>

namespace tavrin::users {

PermissionMap::PermissionMap(std::initializer_list<Entry> entries) {
    // Going through set keeps codes unique: {"pos", {"a"}} followed by {"pos", {"b"}} leaves one
    // entry, at the first place, holding "b".
    for (const auto& e : entries) set(e.first, e.second);
}

// The pointer leads into entries_: a later set may move the entries or replace the list, so do not
// keep it across one.
const std::vector<std::string>* PermissionMap::find(std::string_view code) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == code; });
    return it == entries_.end() ? nullptr : &it->second;
}

void PermissionMap::set(std::string code, std::vector<std::string> keys) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == code; });
    if (it != entries_.end())
        it->second = std::move(keys);
    else
        entries_.emplace_back(std::move(code), std::move(keys));
}

Json PermissionMap::toJson() const {
    Json j = Json::object();
    for (const auto& [code, keys] : entries_) j[code] = json::value(keys);
    return j;
}

std::vector<std::string> textListOf(const Json& array, std::string_view path) {
    if (!array.is_array()) throw JsonReadError::expected(std::string(path), "liste attendue");
    std::vector<std::string> out;
    out.reserve(array.size());
    for (const Json& e : array) out.push_back(json::textOf(e));
    return out;
}

PermissionMap PermissionMap::fromObject(const Json& obj) {
    // The path is empty because the map does not know its own key; fromJsonMember puts it in
    // front, turning "pos" into "permissions.pos".
    if (!obj.is_object()) throw JsonReadError::expected("", "objet attendu");
    PermissionMap m;
    for (const auto& [code, keys] : obj.items()) m.set(code, textListOf(keys, code));
    return m;
}

PermissionMap PermissionMap::fromJsonMember(const Json& obj, std::string_view key) {
    const Json* v = json::detail::objectAt(obj, key);
    if (v == nullptr) return {};
    try {
        return fromObject(*v);
    } catch (const JsonReadError& e) {
        throw e.nestedIn(key);
    }
}

PermissionMap PermissionMap::fromJsonText(std::string_view text) {
    return fromObject(json::parseText(text));
}

}  // namespace tavrin::users
