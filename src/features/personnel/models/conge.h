#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::personnel {

enum class TypeConge { congesPayes, maladie, formation, sanssolde, maternite, paternite, familial, autre };
constexpr auto enumTable(TypeConge) {
    return EnumTable<TypeConge, 8>{
        "TypeConge",
        {"congesPayes", "maladie", "formation", "sanssolde", "maternite", "paternite", "familial", "autre"}};
}

enum class StatutConge { actif, termine, annule };
constexpr auto enumTable(StatutConge) {
    return EnumTable<StatutConge, 3>{"StatutConge", {"actif", "termine", "annule"}};
}

// The French name of a leave type, the same on every staff page and notice.
const char* congeTypeNom(TypeConge t);

// One leave of one staff member, from dateDebut to dateFin included.
struct Conge {
    std::int64_t id = 0;
    std::int64_t personnelId = 0;  // Personnel::id
    TypeConge type = TypeConge::autre;
    DateTime dateDebut{};
    DateTime dateFin{};
    std::optional<std::string> motif{};
    StatutConge statut = StatutConge::actif;
    DateTime dateCreation = DateTime::now();  // the device clock, when not given
    bool notificationEnvoyee = false;
    std::optional<std::string> notificationChannel{};  // "email" or "whatsapp"
    std::optional<DateTime> notificationDate{};

    bool operator==(const Conge&) const = default;

    Json toJson() const;
    // "id", "personnelId", "dateDebut", "dateFin" required; an unknown type reads
    // `autre`, an unknown state `actif`; a missing "dateCreation" is now.
    static Conge fromJson(const Json& j);

    // A field not given keeps its value; nothing can be cleared.
    struct Changes {
        std::optional<std::int64_t> id{};
        std::optional<StatutConge> statut{};
        std::optional<DateTime> dateCreation{};
        std::optional<bool> notificationEnvoyee{};
        std::optional<std::string> notificationChannel{};
        std::optional<DateTime> notificationDate{};
    };
    Conge copyWith(const Changes& c) const;

    // Actif, and now strictly within 24 hours before dateDebut and 24 hours after dateFin.
    bool estEnCours() const;
    // Actif, and dateDebut strictly later than now. Holds with estEnCours in the last 24 hours.
    bool estPlanifie() const;
    // Weekdays (Monday to Friday) met by a cursor that starts at dateDebut and moves one
    // calendar day at a time, keeping dateDebut's time of day in its zone, while it is
    // not later than dateFin. Public holidays are not known here.
    double nombreJours() const;
};

}  // namespace tavrin::personnel
