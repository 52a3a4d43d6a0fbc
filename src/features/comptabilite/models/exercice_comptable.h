#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::comptabilite {

// `ouvert` is also what any unknown status reads as.
enum class StatutExercice { ouvert, cloture };

constexpr auto enumTable(StatutExercice) {
    return EnumTable<StatutExercice, 2>{"StatutExercice", {"ouvert", "cloture"}};
}

// A fiscal year. Nothing closes a year yet: the closing fields are carried as read.
struct ExerciceComptable {
    std::string id;  // "exerc_2025" for a seeded year
    std::string libelle;
    DateTime dateDebut;
    DateTime dateFin;
    StatutExercice statut = StatutExercice::ouvert;
    DateTime createdAt;
    std::optional<DateTime> closedAt;
    std::optional<std::string> closedBy;

    // Eight keys.
    Json toJson() const;
    static ExerciceComptable fromJson(const Json& j);

    bool operator==(const ExerciceComptable&) const = default;
};

}  // namespace tavrin::comptabilite
