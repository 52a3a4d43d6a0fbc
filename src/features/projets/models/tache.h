#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::projets {

// Shown as "Faible", "Normale", "Haute", "Critique".
enum class PrioriteTache { faible, normale, haute, critique };
constexpr auto enumTable(PrioriteTache) {
    return EnumTable<PrioriteTache, 4>{"PrioriteTache", {"faible", "normale", "haute", "critique"}};
}

// A task of a project; parentId makes it a sub-task.
struct Tache {
    std::string id{};
    std::string projetId{};
    std::optional<std::string> parentId{};
    std::string nom{};
    std::optional<std::string> description{};
    std::string statutId{};  // ProjetStatut::id
    PrioriteTache priorite = PrioriteTache::normale;
    std::optional<DateTime> dateDebut{};
    std::optional<DateTime> dateFin{};
    std::vector<std::int64_t> assigneIds{};      // Personnel::id
    std::vector<std::string> predecesseurIds{};  // Tache::id
    double pourcentageAcheve = 0.0;              // a fraction: 1.0 or more is complete
    double coutEstime = 0.0;
    double coutReel = 0.0;
    std::optional<std::string> operationTresorerieId{};
    bool estJalon = false;  // a milestone
    std::int64_t ordre = 0;
    DateTime createdAt{};
    DateTime updatedAt{};

    bool operator==(const Tache&) const = default;

    Json toJson() const;
    // "id", "projetId", "nom", "statutId", "createdAt", "updatedAt" required; an
    // unknown or missing priority reads `normale`.
    static Tache fromJson(const Json& j);

    struct Changes {
        std::optional<std::string> parentId{};
        std::optional<std::string> nom{};
        std::optional<std::string> description{};
        std::optional<std::string> statutId{};
        std::optional<PrioriteTache> priorite{};
        std::optional<DateTime> dateDebut{};
        std::optional<DateTime> dateFin{};
        std::optional<std::vector<std::int64_t>> assigneIds{};
        std::optional<std::vector<std::string>> predecesseurIds{};
        std::optional<double> pourcentageAcheve{};
        std::optional<double> coutEstime{};
        std::optional<double> coutReel{};
        std::optional<bool> estJalon{};
    };
    // A field not given keeps its value; updatedAt always becomes now (device clock).
    Tache copyWith(const Changes& c) const;

    // Whole 24-hour periods from dateDebut to dateFin, plus one; 0 without both dates.
    // An end before the start gives zero or less (3 days before gives -2).
    std::int64_t duree() const;
};

}  // namespace tavrin::projets
