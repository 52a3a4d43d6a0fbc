#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_models/embedded/ligne_vente_embedded.h"
#include "core/database/isar_models/embedded/paiement_embedded.h"
#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/ventes/models/commande.h"
#include "platform/date_time.h"

namespace tavrin {

// The customer orders of the local database, one object per order (by
// businessId); the order reference is unique and a second order with a used
// reference is refused.
//
// Every field of the order is kept: the warehouse, stock movement, table,
// covers, updatedAt and the change history (as JSON text) are read on orders
// listed from the database and travel to the peers when an order is saved
// again. The workflow step has its own property, so delivery notes are kept
// exactly as typed. Rows written before that property existed carried the
// step in front of the delivery notes ("__wf_step__:<step>\n<notes>"); such a
// row, read without a step, is still split.
struct CommandeIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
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
    std::vector<LigneVenteEmbedded> lignes{};
    double remiseGlobale = 0;
    ventes::StatutCommande statut = ventes::StatutCommande::brouillon;
    std::string typeLivraison = "surPlace";  // the order's typeCommandeId
    std::vector<PaiementEmbedded> paiements{};
    double acompteVerse = 0;
    bool facturationComplete = false;
    std::optional<std::string> notes{};
    std::optional<std::string> notesLivraison{};
    std::int64_t pointsFideliteGagnes = 0;
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    std::optional<std::string> validatedBy{};
    std::optional<std::string> validatedByName{};
    std::optional<DateTime> validatedAt{};
    std::optional<std::string> preparedBy{};
    std::optional<std::string> preparedByName{};
    std::optional<DateTime> preparedAt{};
    // None only on rows written before the step had its own property.
    std::optional<std::string> stepId{};
    std::string entrepotId{};
    std::string entrepotNom{};
    std::optional<std::string> mouvementDestockageId{};
    std::optional<std::string> tableId{};
    std::optional<std::string> tableNom{};
    std::optional<std::string> salleNom{};
    std::optional<std::int64_t> nombreCouverts{};
    std::optional<DateTime> updatedAt{};
    std::string modifications{};  // compact JSON array of the change entries

    static const store::CollectionSchema<CommandeIsar>& schema();
    static CommandeIsar fromDomain(const ventes::Commande& c);
    ventes::Commande toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    // Both bounds included.
    static store::Filter dateCreationBetween(const DateTime& lower, const DateTime& upper) {
        return store::Filter::between("dateCreation", lower, upper);
    }
    static store::Sort sortByDateCreationDesc() { return store::Sort::desc("dateCreation"); }

private:
    struct WorkflowState {
        std::optional<std::string> notes{};
        std::string stepId{};
    };
    // Splits the former combined form of the delivery notes.
    static WorkflowState decodeWorkflowState(const std::optional<std::string>& stored);
};

}  // namespace tavrin
