#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::clients {

// Level at which a payer organisation's coverage rates are defined.
enum class NiveauCouverture { global, famille, categorie, article };

constexpr auto enumTable(NiveauCouverture) {
    return EnumTable<NiveauCouverture, 4>{"NiveauCouverture", {"global", "famille", "categorie", "article"}};
}

// Exact, case-sensitive, untrimmed; anything else (none included) gives global.
NiveauCouverture niveauCouvertureFromString(std::optional<std::string_view> s);

struct TypeOrganismeHelper {
    // Trimmed; empty gives "Autre"; the canonical kinds are recognised in any
    // letter case, accents included ("SÉCURITÉ SOCIALE", "securite_sociale"
    // give "Sécurité sociale"); any other kind is kept as typed, trimmed.
    // Normalising twice changes nothing.
    static std::string normalize(std::optional<std::string_view> type);
};

// Coverage rates are stored as fractions (0.8), older ones as percentages
// (80): one reading of them everywhere.
//
// The rate as a whole percentage for display: above 1 as it is, otherwise
// times 100, rounded (0.8 and 80 give 80, 0.756 gives 76).
long long pourcentageCouverture(double taux);
// A typed percentage ("12,5", "80") read as a rate field reads it: none when
// the text is refused (not a number, outside 0..100) or empty.
std::optional<double> lirePourcentageSaisi(std::string_view texte);
// The same for what a screen shows while the user types: 0 until the text
// reads. A save reads its rates through the fields, which refuse.
double pourcentageSaisiBorne(std::string_view texte);
// The five canonical kinds of payer organisation, in their order.
const std::vector<std::string>& typesOrganismeParDefaut();

// A body that pays part of the bill of the clients it covers.
//
// typeOrganisme is always held normalised: every reader, copy, conversion
// and the writer normalise it; code building the record directly passes
// TypeOrganismeHelper::normalize(...).
struct TiersPayant {
    std::string id;  // "tp_<uuid>"
    std::string code;
    std::string nom;
    std::optional<std::string> description;
    std::optional<std::string> telephone;
    std::optional<std::string> email;
    std::optional<std::string> adresse;
    double couvertureDefaut = 0.0;  // a fraction, or a percentage when above 1
    std::optional<std::string> groupeId;
    std::optional<std::string> numeroConvention;
    std::string typeOrganisme = "Autre";
    bool actif = true;
    NiveauCouverture niveauCouverture = NiveauCouverture::global;
    bool couvertureParClient = false;
    std::string createdBy;
    std::string createdByName;
    std::optional<std::string> updatedBy;
    std::optional<std::string> updatedByName;
    DateTime createdAt;
    DateTime updatedAt;

    struct Nouveau {
        std::string nom;
        std::string code;
        std::optional<std::string> typeOrganisme;
        NiveauCouverture niveauCouverture = NiveauCouverture::global;
        double couvertureDefaut = 0.0;
        bool couvertureParClient = false;
        std::string createdBy;
        std::string createdByName;
    };
    // "tp_" + UUID, both dates one reading of the machine's local clock.
    static TiersPayant nouveau(const Nouveau& n);

    // Given fields replace; none keeps (an optional cannot be cleared here).
    // id, groupeId and the creation fields always carry over.
    struct Changes {
        std::optional<bool> actif;
        std::optional<std::string> code;
        std::optional<std::string> nom;
        std::optional<std::string> description;
        std::optional<std::string> telephone;
        std::optional<std::string> email;
        std::optional<std::string> adresse;
        std::optional<double> couvertureDefaut;
        std::optional<std::string> numeroConvention;
        std::optional<std::string> typeOrganisme;
        std::optional<NiveauCouverture> niveauCouverture;
        std::optional<bool> couvertureParClient;
        std::optional<DateTime> updatedAt;
        std::optional<std::string> updatedBy;
        std::optional<std::string> updatedByName;
    };
    TiersPayant copyWith(const Changes& c) const;

    // 20 keys.
    Json toJson() const;
    static TiersPayant fromJson(const Json& j);
};

}  // namespace tavrin::clients
