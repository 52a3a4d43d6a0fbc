#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::projets {

// The projects module keeps each kind of project record, per machine and outside any
// synchronisation, as one JSON array in the key-value preferences under these keys.
inline constexpr std::string_view kPreferenceProjets = "projets_data";
inline constexpr std::string_view kPreferenceTaches = "projets_taches";
inline constexpr std::string_view kPreferenceEquipes = "projets_equipes";
inline constexpr std::string_view kPreferenceStatuts = "projets_statuts";

struct Projet {
    std::string id{};
    std::string nom{};
    std::optional<std::string> description{};
    std::string statutId{};  // ProjetStatut::id
    std::optional<DateTime> dateDebut{};
    std::optional<DateTime> dateFin{};
    double budgetEstime = 0.0;
    std::optional<std::int64_t> chefProjetId{};  // Personnel::id
    std::vector<std::string> equipeIds{};        // EquipeProjet::id
    bool actif = true;                           // cleared when archived
    DateTime createdAt{};
    DateTime updatedAt{};

    bool operator==(const Projet&) const = default;

    Json toJson() const;
    // "id", "nom", "statutId", "createdAt", "updatedAt" required; "actif" true when absent.
    static Projet fromJson(const Json& j);

    struct Changes {
        std::optional<std::string> nom{};
        std::optional<std::string> description{};
        std::optional<std::string> statutId{};
        std::optional<DateTime> dateDebut{};
        std::optional<DateTime> dateFin{};
        std::optional<double> budgetEstime{};
        std::optional<std::int64_t> chefProjetId{};
        std::optional<std::vector<std::string>> equipeIds{};
        std::optional<bool> actif{};
    };
    // A field not given keeps its value; updatedAt always becomes now (device clock).
    Projet copyWith(const Changes& c) const;
};

}  // namespace tavrin::projets
