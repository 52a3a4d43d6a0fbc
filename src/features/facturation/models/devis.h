#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/adresse.h"
#include "features/facturation/models/ligne_devis.h"
#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::facturation {

// The invoicing copies of the quotes module's enumerations: same values, distinct types.
enum class StatutDevis { brouillon, envoye, accepte, refuse, expire, converti };
constexpr auto enumTable(StatutDevis) {
    return EnumTable<StatutDevis, 6>{"StatutDevis", {"brouillon", "envoye", "accepte", "refuse", "expire", "converti"}};
}

enum class TypeDevis { devis, estimation };
constexpr auto enumTable(TypeDevis) { return EnumTable<TypeDevis, 2>{"TypeDevis", {"devis", "estimation"}}; }

// The quote as invoicing keeps it (for the analytics): the quotes module's
// document form and formulas, made only from JSON or from storage, never changed.
struct Devis {
    // One entry of the VAT breakdown, after the global discount.
    struct DetailTva {
        double taux = 0;
        double baseHT = 0;
        double montantTva = 0;
        Json toJson() const;
    };

    std::string id{};
    std::string numero{};
    TypeDevis type = TypeDevis::devis;
    std::string clientId{};
    std::string clientNom{};
    std::optional<clients::Adresse> clientAdresse{};
    std::optional<std::string> clientEmail{};
    std::optional<std::string> clientTelephone{};
    std::optional<std::string> clientTva{};
    DateTime dateDevis{};
    DateTime dateValidite{};
    std::int64_t dureeValidite = 30;  // days
    std::vector<LigneDevis> lignes{};
    double remiseGlobale = 0;
    std::string remiseGlobaleType = "pourcentage";
    StatutDevis statut = StatutDevis::brouillon;
    std::optional<std::string> factureId{};
    std::optional<DateTime> dateConversion{};
    std::optional<std::string> raisonRefus{};
    std::string devise = "XAF";
    double tauxChange = 1;
    std::optional<std::string> notes{};
    std::optional<std::string> notesInternes{};
    std::optional<std::string> mentionsLegales{};
    std::vector<std::string> piecesJointes{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    DateTime updatedAt{};

    double sousTotalHT() const;
    double montantRemiseGlobale() const;
    double totalHT() const;
    double totalTVA() const;
    double totalTTC() const;
    std::vector<DetailTva> detailTva() const;
    std::int64_t nombreArticles() const;
    // By the device clock: strictly after dateValidite.
    bool estExpire() const;
    // Whole days from the device clock to dateValidite, truncated toward zero.
    std::int64_t joursRestants() const;

    Json toJson() const;
    // Throws JsonReadError on a missing required key, a wrong JSON type, a bad
    // date text or a line that fails its reader.
    static Devis fromJson(const Json& j);
};

}  // namespace tavrin::facturation
