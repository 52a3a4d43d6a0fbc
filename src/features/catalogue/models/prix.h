#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::catalogue {

// One price entry of an article: the price of a client group, possibly dated.
struct Prix {
    std::string libelle{};                 // label (the client group's name)
    double prix = 0;
    std::optional<std::string> groupeId{};  // client group it applies to
    std::optional<DateTime> dateDebut{};    // start of validity
    std::optional<DateTime> dateFin{};      // end of validity
    bool actif = true;

    // {"libelle", "prix", "groupeId", "dateDebut", "dateFin", "actif"}.
    Json toJson() const;
    // "prix" is required; the label may come under the older key "typePrix".
    static Prix fromJson(const Json& j);

    friend bool operator==(const Prix&, const Prix&) = default;
};

}  // namespace tavrin::catalogue
