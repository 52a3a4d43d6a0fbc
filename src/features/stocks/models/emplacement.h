#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::stocks {

// A storage location inside one warehouse; locations form a tree per warehouse.
struct Emplacement {
    std::string id;
    std::string entrepotId;
    std::string code;
    std::string nom;
    std::optional<std::string> type;  // free text ("allée", "comptoir"...)
    std::optional<std::string> parentEmplacementId;
    bool isDefault = false;
    bool actif = true;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;

    // "EMP-", the device clock's milliseconds, "-" and six random digits.
    // Within this process two calls never give the same identifier.
    static std::string generateId();
    // Identifier (and code) of the default location made for a warehouse.
    static std::string defaultIdFor(const std::string& entrepotId) { return "DEFAULT_EMP_" + entrepotId; }

    Json toJson() const;
    static Emplacement fromJson(const Json& j);

    // nom, type and actif replace the current value when given; none keeps it.
    struct Changes {
        std::optional<std::string> nom;
        std::optional<std::string> type;
        std::optional<bool> actif;
    };
    Emplacement copyWith(const DateTime& updatedAt, const Changes& c = {}) const;
};

// The locations stock can go to: those of the list that no location of the
// same list names as its parent, in the list's order (a location whose only
// children are inactive, and so not in a list of active ones, is a leaf).
std::vector<Emplacement> emplacementsFeuilles(const std::vector<Emplacement>& emplacements);

// "Allée A → Niveau 1 → Bac 3": the location's path from its root down among
// these locations; "" when the id is none of theirs.
std::string cheminEmplacement(const std::vector<Emplacement>& emplacements, const std::string& emplacementId);

}  // namespace tavrin::stocks
