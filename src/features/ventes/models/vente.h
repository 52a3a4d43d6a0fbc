#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/ventes/models/ligne_vente.h"
#include "features/ventes/models/paiement.h"
#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::ventes {

enum class StatutVente { brouillon, validee, payee, annulee, enAttenteDestockage };

constexpr auto enumTable(StatutVente) {
    return EnumTable<StatutVente, 5>{
        "StatutVente", {"brouillon", "validee", "payee", "annulee", "enAttenteDestockage"}};
}

// One receipt of the point of sale or of the sales module. Every amount
// includes VAT, montantHT included: line prices are VAT-inclusive, and the
// VAT figures are the share of VAT they contain.
struct Vente {
    std::string id{};
    std::string reference{};
    std::optional<std::string> clientId{};
    std::optional<std::string> clientNom{};
    std::optional<std::string> tiersPayantId{};
    std::optional<double> couvertureTiers{};
    std::optional<std::string> groupeTiersId{};
    DateTime date{};
    std::vector<LigneVente> lignes{};
    double remiseGlobale = 0;  // percent
    StatutVente statut = StatutVente::brouillon;
    std::vector<Paiement> paiements{};
    std::int64_t pointsFideliteGagnes = 0;
    std::optional<std::string> notes{};
    std::optional<std::string> emplacementId{};
    std::optional<std::string> emplacementNom{};
    bool enParking = false;
    std::optional<std::string> parkingNom{};
    std::optional<std::string> mouvementDestockageId{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    std::optional<DateTime> updatedAt{};
    std::optional<std::string> validatedBy{};
    std::optional<std::string> validatedByName{};
    std::optional<DateTime> validatedAt{};
    // The cash session whose totals counted the sale (its amount and its
    // count), set by the server machine in the validation's transaction.
    std::optional<std::string> sessionCaisseId{};

    // The number of a sale made from an order: the order's own, which
    // already says it is an order ("CMD-26000001"); one without that prefix
    // gets it. A stored number that carries it twice reads as once.
    static std::string referenceDepuisCommande(const std::string& referenceCommande);

    double sousTotal() const;
    double remiseMontant() const;
    // Amount due after the global discount, VAT included.
    double montantHT() const;
    // VAT contained in the lines, prorated by the global discount.
    double montantTVA() const;
    double totalPaiements() const;
    double resteAPayer() const;
    // The money a sale brings splits between the client and the client's
    // payer organisation by what was recorded at payment: the payer's share
    // is what its "Tiers payant" payments hold (see partTiersPayant), the
    // client's share the rest of the amount due.
    double partTiersPayant() const;
    double partClient() const;
    // At most one hundredth left to pay.
    bool estPayee() const;
    std::int64_t nombreArticles() const;

    struct Changes {
        // The client and payer fields may be cleared: a std::nullopt inside empties them.
        std::optional<std::optional<std::string>> clientId{};
        std::optional<std::optional<std::string>> clientNom{};
        std::optional<std::optional<std::string>> tiersPayantId{};
        std::optional<std::optional<double>> couvertureTiers{};
        std::optional<std::optional<std::string>> groupeTiersId{};
        std::optional<std::string> reference{};
        std::optional<DateTime> date{};
        std::optional<std::vector<LigneVente>> lignes{};
        std::optional<double> remiseGlobale{};
        std::optional<StatutVente> statut{};
        std::optional<std::vector<Paiement>> paiements{};
        std::optional<std::int64_t> pointsFideliteGagnes{};
        std::optional<std::string> notes{};
        std::optional<bool> enParking{};
        std::optional<std::string> mouvementDestockageId{};
        std::optional<std::string> validatedBy{};
        std::optional<std::string> validatedByName{};
        std::optional<DateTime> validatedAt{};
    };
    // updatedAt is kept as it is: the services stamp it themselves.
    Vente copyWith(const Changes& c) const;

    Json toJson() const;
    static Vente fromJson(const Json& j);

    bool operator==(const Vente&) const = default;
};

// The payer organisation's share of a sale of amount `montant` whose payer
// payments add up to `paiementsTiersPayant`: those payments, kept within 0
// and the amount. A coverage rate without a payer payment gives the payer
// nothing: the client paid or owes the whole sale. Every figure splitting a
// sale between client and payer (the client's purchases, the tickets, the
// home screen, analytics and the sales summaries) applies this one rule.
double partTiersPayant(double montant, double paiementsTiersPayant);

// Shared by sales and orders: at most this much left counts as paid.
inline constexpr double kToleranceReglement = 0.01;

}  // namespace tavrin::ventes
