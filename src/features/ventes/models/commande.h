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

enum class StatutCommande { brouillon, confirmee, enPreparation, prete, livree, facturee, annulee, enAttenteDestockage };

constexpr auto enumTable(StatutCommande) {
    return EnumTable<StatutCommande, 8>{
        "StatutCommande",
        {"brouillon", "confirmee", "enPreparation", "prete", "livree", "facturee", "annulee", "enAttenteDestockage"}};
}

// Status of a restaurant table on the room plan (not held by the order).
enum class StatutTable { libre, occupee, pretePaiement };

constexpr auto enumTable(StatutTable) {
    return EnumTable<StatutTable, 3>{"StatutTable", {"libre", "occupee", "pretePaiement"}};
}

// A customer order. Its lines and payments are those of the sale, with the
// same VAT-inclusive amounts; the deposit counts as paid.
struct Commande {
    std::string id{};
    std::string reference{};
    std::optional<std::string> clientId{};
    std::optional<std::string> clientNom{};
    std::optional<std::string> tiersPayantId{};
    std::optional<double> couvertureTiers{};
    std::optional<std::string> groupeTiersId{};
    std::optional<std::string> clientTelephone{};
    std::optional<std::string> clientAdresse{};
    DateTime dateCreation{};
    std::optional<DateTime> dateConfirmation{};
    std::optional<DateTime> dateLivraisonPrevue{};
    std::optional<DateTime> dateLivraisonReelle{};
    std::vector<LigneVente> lignes{};
    double remiseGlobale = 0;  // percent
    StatutCommande statut = StatutCommande::brouillon;
    std::string stepId{};  // step of the configured order workflow; "" when none
    std::string typeCommandeId = "surPlace";
    std::vector<Paiement> paiements{};
    double acompteVerse = 0;
    bool facturationComplete = false;
    std::optional<std::string> notes{};
    std::optional<std::string> notesLivraison{};
    std::int64_t pointsFideliteGagnes = 0;
    std::string entrepotId{};
    std::string entrepotNom{};
    std::optional<std::string> mouvementDestockageId{};
    std::optional<std::string> tableId{};
    std::optional<std::string> tableNom{};
    std::optional<std::string> salleNom{};
    std::optional<std::int64_t> nombreCouverts{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    std::optional<DateTime> updatedAt{};
    std::optional<std::string> validatedBy{};
    std::optional<std::string> validatedByName{};
    std::optional<DateTime> validatedAt{};
    std::optional<std::string> preparedBy{};
    std::optional<std::string> preparedByName{};
    std::optional<DateTime> preparedAt{};
    // Change history, oldest first: objects such as {"userId", "userName", "date"}.
    std::vector<Json> modifications{};

    double sousTotal() const;
    double remiseMontant() const;
    // Amount due after the global discount, VAT included.
    double montantHT() const;
    double montantTVA() const;
    std::int64_t nombreArticles() const;
    // Payments plus the deposit.
    double totalPaiements() const;
    double resteAPayer() const;
    bool estPayee() const;
    bool reserveStock() const;
    bool peutEtreConfirmee() const;
    bool estVisibleDansOngletCommandes() const;

    struct Changes {
        std::optional<std::string> clientId{};
        std::optional<std::string> clientNom{};
        std::optional<DateTime> dateConfirmation{};
        std::optional<DateTime> dateLivraisonReelle{};
        std::optional<std::vector<LigneVente>> lignes{};
        std::optional<double> remiseGlobale{};
        std::optional<StatutCommande> statut{};
        std::optional<std::string> stepId{};
        std::optional<std::vector<Paiement>> paiements{};
        std::optional<bool> facturationComplete{};
        std::optional<std::string> notes{};
        // The table fields may be cleared (a std::nullopt inside), to detach an order from its table.
        std::optional<std::optional<std::string>> tableId{};
        std::optional<std::optional<std::string>> tableNom{};
        std::optional<std::optional<std::string>> salleNom{};
        std::optional<std::string> validatedBy{};
        std::optional<std::string> validatedByName{};
        std::optional<DateTime> validatedAt{};
        std::optional<std::vector<Json>> modifications{};
    };
    Commande copyWith(const Changes& c) const;

    Json toJson() const;
    static Commande fromJson(const Json& j);

    bool operator==(const Commande&) const = default;
};

}  // namespace tavrin::ventes
