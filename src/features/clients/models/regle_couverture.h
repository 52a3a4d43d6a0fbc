#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/tiers_payant.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::clients {

// The share of a family, category or article's price that a payer
// organisation pays, with optional per-client shares.
struct RegleCouverture {
    std::string id;  // "rc_<uuid>"
    std::string tiersPayantId;
    // The name of a NiveauCouverture value, held as text: what refId designates.
    std::string niveau = "article";
    std::string refId;
    std::string refNom;
    double tauxDefaut = 0.0;  // a fraction; readers take a value above 1 as a percentage
    std::map<std::string, double> clientOverrides;  // client id to rate
    bool actif = true;
    DateTime createdAt;
    DateTime updatedAt;

    struct Nouvelle {
        std::string tiersPayantId;
        NiveauCouverture niveau = NiveauCouverture::article;
        std::string refId;
        std::string refNom;
        double tauxDefaut = 0.0;
    };
    // Active, no overrides, "rc_" + UUID, both dates one reading of the
    // machine's local clock.
    static RegleCouverture nouvelle(const Nouvelle& n);

    // actif and clientOverrides always replace; the others when given.
    struct Changes {
        std::optional<std::string> niveau;
        std::optional<std::string> refId;
        std::optional<std::string> refNom;
        std::optional<double> tauxDefaut;
        std::optional<DateTime> updatedAt;
    };
    RegleCouverture copyWith(bool actif, std::map<std::string, double> clientOverrides, const Changes& c = {}) const;

    // The client's own rate when it has one (0 included), else tauxDefaut;
    // as stored, neither converted nor bounded.
    double tauxPourClient(const std::optional<std::string>& clientId) const;

    // 10 keys; "clientOverrides" as a nested object. A non-finite rate,
    // which JSON cannot hold, is left out (and logged).
    Json toJson() const;
    // "clientOverrides" as an object (one non-number entry fails the read) or
    // as JSON text (anything but an object of numbers gives no overrides).
    static RegleCouverture fromJson(const Json& j);

    // The overrides as JSON text and back, for the stored row. Reading gives
    // an empty map unless the text is an object whose values are all numbers.
    static std::string overridesToText(const std::map<std::string, double>& overrides, const std::string& regleId);
    static std::map<std::string, double> overridesFromText(const std::string& text);
};

// The coverage of a payer as its statement states it: "80 %" for a payer
// covering every sale at one rate; for a payer covering by rules, the level
// it starts from and the rates its active rules give ("par article, 70 %",
// "par catégorie, 70 à 80 %", "par article, aucune règle"), and ", selon le
// client" when each client may have a rate of its own.
std::string texteCouverture(const TiersPayant& tp, const std::vector<RegleCouverture>& regles);

}  // namespace tavrin::clients
