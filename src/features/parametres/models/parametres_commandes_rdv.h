#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace tavrin::parametres {

// One sub-step that a print zone follows within an order step.
struct ZoneStepCommande {
    std::string id{};
    std::string libelle{};
    std::string couleur = "#9E9E9E";
    std::string icone = "circle";
    bool impressionAuChangement = false;
    std::int64_t ordre = 0;
    bool actif = true;

    Json toJson() const;
    // No key is required.
    static ZoneStepCommande fromJson(const Json& j);
    bool operator==(const ZoneStepCommande&) const = default;
};

// The sub-steps of one print zone, kept in stored order.
struct ZoneWorkflowConfig {
    std::string zoneId{};
    std::vector<ZoneStepCommande> steps{};

    struct Changes {
        std::optional<std::vector<ZoneStepCommande>> steps{};
    };
    ZoneWorkflowConfig copyWith(const Changes& c) const;

    Json toJson() const;
    static ZoneWorkflowConfig fromJson(const Json& j);
    bool operator==(const ZoneWorkflowConfig&) const = default;
};

// One step of the order workflow at the point of sale.
struct StepCommande {
    std::string id{};
    std::string libelle{};
    std::string couleur = "#9E9E9E";  // "#RRGGBB"
    std::string icone = "circle";     // a name of iconDataFromName's table
    bool peutImprimer = false;
    bool peutEncaisser = false;
    bool impressionAuChangement = false;
    std::vector<std::string> zonesImpressionIds{};  // empty: every zone
    std::vector<ZoneWorkflowConfig> zoneWorkflows{};
    std::int64_t ordre = 0;
    bool actif = true;
    bool estBuiltin = false;

    struct Changes {
        std::optional<bool> actif{};
        std::optional<std::int64_t> ordre{};
        std::optional<std::vector<ZoneWorkflowConfig>> zoneWorkflows{};
    };
    StepCommande copyWith(const Changes& c) const;

    // The five built-in steps, brouillon to livree.
    static const std::vector<StepCommande>& builtins();
    static bool isBuiltinId(std::string_view id);
    // Built-in steps as stored (the later duplicate wins) or as built in,
    // then the stored custom steps; a stored step flagged built-in under an
    // unknown identifier is dropped; the whole list stable-sorted by ordre.
    static std::vector<StepCommande> mergeWithDefaults(const std::vector<StepCommande>& stored);

    // The icon of a stored icon name: one of the 25 names of the workflow
    // editor's palette as is, any other name (the empty one included) the
    // outlined circle "circle_outlined". Icons are names of the icon set.
    static std::string_view iconDataFromName(std::string_view name);

    Json toJson() const;
    // "id" is required; a missing "libelle" takes the identifier.
    static StepCommande fromJson(const Json& j);
    bool operator==(const StepCommande&) const = default;
};

struct ParametresCommandesRDV {
    bool gestionCommandes = true;
    bool agendaRDV = true;
    bool notificationsInternes = true;
    bool commandeObligatoireAvantFacture = false;
    std::vector<StepCommande> stepsCommande = StepCommande::builtins();

    static ParametresCommandesRDV defaut() { return {}; }
    Json toJson() const;
    // The stored steps are merged with the built-in steps.
    static ParametresCommandesRDV fromJson(const Json& j);
    bool operator==(const ParametresCommandesRDV&) const = default;
};

}  // namespace tavrin::parametres
