#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::catalogue {

// A variant definition shared by the catalogue (a size, a colour...); article
// variants point to it by varianteId and copy its name. It has no copy
// operation: a change replaces the whole record.
struct Variante {
    std::string id{};
    std::string nom{};
    std::optional<std::string> description{};
    std::optional<std::string> codeBarre{};
    std::optional<std::string> image{};  // file name
    bool actif = true;
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    Json toJson() const;
    // No key is required. A missing "createdAt" is the device's local time, a
    // missing "updatedAt" the application clock.
    static Variante fromJson(const Json& j);

    // "Variante(id: V1, nom: N1)"
    std::string toString() const;

    // One shared variant is one identifier: the other fields do not count.
    friend bool operator==(const Variante& a, const Variante& b) { return a.id == b.id; }
};

}  // namespace tavrin::catalogue

template <>
struct std::hash<tavrin::catalogue::Variante> {
    std::size_t operator()(const tavrin::catalogue::Variante& v) const noexcept {
        return std::hash<std::string>{}(v.id);
    }
};
