#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::stocks {

// What kind of place holds the stock: a storage warehouse or a point of sale.
enum class TypeEmplacement { entrepot, pointVente };

constexpr auto enumTable(TypeEmplacement) {
    return EnumTable<TypeEmplacement, 2>{"TypeEmplacement", {"entrepot", "pointVente"}};
}

struct TypeEmplacementExtension {
    // Lenient: trimmed, lower-cased, "_", "-" and spaces removed; "pointvente"
    // or "pdv" is a point of sale, anything else a warehouse.
    static TypeEmplacement fromString(std::string_view text);
};

// A place that holds stock (warehouse or point of sale).
struct Entrepot {
    std::string id;
    std::string nom;
    std::string code;
    TypeEmplacement type = TypeEmplacement::entrepot;
    std::optional<std::string> adresse;
    std::optional<std::string> description;
    std::optional<std::string> responsableId;
    std::optional<std::string> responsableNom;
    std::optional<double> capacite;
    bool actif = true;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;

    Json toJson() const;
    // Never fails on a missing key; a value of the wrong kind fails.
    static Entrepot fromJson(const Json& j);

    // A given field replaces the current one; none keeps it (nothing can be cleared).
    struct Changes {
        std::optional<std::string> nom;
        std::optional<TypeEmplacement> type;
        std::optional<std::string> adresse;
        std::optional<std::string> description;
        std::optional<double> capacite;
        std::optional<bool> actif;
        std::optional<DateTime> updatedAt;
    };
    Entrepot copyWith(const Changes& c) const;
};

}  // namespace tavrin::stocks
