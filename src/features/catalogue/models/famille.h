#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::catalogue {

// Top level of the catalogue tree; categories sit under a family.
struct Famille {
    std::string id{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    std::optional<std::string> image{};  // file name
    bool actif = true;
    std::int64_t ordre = 0;  // display order
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    Json toJson() const;
    // Required: id, code, nom, createdAt, updatedAt.
    static Famille fromJson(const Json& j);

    friend bool operator==(const Famille&, const Famille&) = default;
};

}  // namespace tavrin::catalogue
