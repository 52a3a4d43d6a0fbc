#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::catalogue {

// How a promotion lowers a price: by a percentage or by a fixed amount.
enum class TypeRemise { pourcentage, montantFixe };

constexpr auto enumTable(TypeRemise) {
    return EnumTable<TypeRemise, 2>{"TypeRemise", {"pourcentage", "montantFixe"}};
}

// A dated discount on listed articles, optionally limited to some groups.
struct Promotion {
    std::string id{};
    std::string nom{};
    std::optional<std::string> description{};
    DateTime dateDebut{};
    DateTime dateFin{};
    bool actif = true;
    TypeRemise typeRemise = TypeRemise::pourcentage;
    double valeurRemise = 0;  // the percentage, or the amount in the main currency
    std::vector<std::string> articleIds{};
    // Groups (client groups or payer organisations) it is limited to; absent
    // or empty: every sale.
    std::optional<std::vector<std::string>> groupePrixIds{};
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    // Against the device clock, read at each call, comparing instants. The
    // period includes both of its ends.
    bool isValide() const;    // switched on and inside its period
    bool isAVenir() const;    // before dateDebut, switched on or not
    bool isTerminee() const;  // after dateFin, switched on or not

    // Switched on or off: everything else, the last modifier included, is kept.
    Promotion copyWith(bool actif, const DateTime& updatedAt) const;

    Json toJson() const;
    // Required: id, nom, dateDebut, dateFin, valeurRemise, articleIds,
    // createdAt, updatedAt.
    static Promotion fromJson(const Json& j);

    friend bool operator==(const Promotion&, const Promotion&) = default;
};

}  // namespace tavrin::catalogue
