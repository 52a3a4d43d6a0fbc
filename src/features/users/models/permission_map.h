#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.h"

namespace tavrin::users {

// Module code -> feature keys granted in that module. Codes keep the order in
// which they were read or set; nothing is validated or sorted, and a list
// may name a key twice. A module present with an empty list grants nothing.
class PermissionMap {
public:
    using Entry = std::pair<std::string, std::vector<std::string>>;

    PermissionMap() = default;
    PermissionMap(std::initializer_list<Entry> entries);

    // The keys granted under code, or nullptr when the code has no entry.
    const std::vector<std::string>* find(std::string_view code) const;
    // Replaces the code's list, or appends the code.
    void set(std::string code, std::vector<std::string> keys);

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    bool operator==(const PermissionMap&) const = default;

    // An object of arrays of texts ({} when empty).
    Json toJson() const;
    // The value under key of obj: missing or null gives an empty map; else an
    // object whose every member is an array, each element taken as its text
    // form (3 -> "3", 3.0 -> "3.0"). Errors name the member ("permissions.pos").
    static PermissionMap fromJsonMember(const Json& obj, std::string_view key);
    // The stored compact text of the map; no fallback: the empty text and
    // anything but an object of arrays fail with JsonReadError.
    static PermissionMap fromJsonText(std::string_view text);
    std::string toJsonText() const { return json::dumpCompact(toJson()); }

private:
    static PermissionMap fromObject(const Json& obj);
    std::vector<Entry> entries_{};
};

// Each element of a JSON array as its text form; anything but an array fails
// with a JsonReadError at path.
std::vector<std::string> textListOf(const Json& array, std::string_view path);

}  // namespace tavrin::users
