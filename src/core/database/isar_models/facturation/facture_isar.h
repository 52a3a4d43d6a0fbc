#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_models/facturation/ligne_facture_isar.h"
#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/facturation/models/facture.h"

namespace tavrin {

// The stored invoice. Enumerations are kept as their value names; the reading
// back to the record applies the fallbacks, so a row accepts any text there.
struct FactureIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string numero{};
    std::string categorie{};
    std::string type{};
    std::string origine{};
    std::optional<std::string> origineId{};
    std::optional<std::string> commandeId{};
    std::optional<std::string> devisId{};
    std::string clientId{};
    std::string clientNom{};
    std::optional<std::string> clientAdresseJson{};  // compact JSON text of the address
    std::optional<std::string> clientEmail{};
    std::optional<std::string> clientTelephone{};
    std::optional<std::string> clientTva{};
    DateTime dateFacture{};
    DateTime dateEcheance{};
    std::optional<std::string> conditionPaiementId{};
    std::optional<std::string> conditionPaiementNom{};
    std::vector<LigneFactureIsar> lignes{};
    double remiseGlobale = 0;
    std::string remiseGlobaleType{};
    double montantRegle = 0;
    std::vector<std::string> reglementIds{};
    // Kept so that a balance authorised for the treasury desk survives a reload.
    bool soldeAutoriseEnTresorerie = false;
    std::optional<DateTime> dateAutorisationSolde{};
    std::string statut{};
    std::string devise{};
    double tauxChange = 0;
    std::optional<std::string> journalId{};
    std::optional<std::string> numeroEcriture{};
    std::optional<std::string> referenceExterne{};
    std::optional<std::string> notes{};
    std::optional<std::string> notesInternes{};
    std::optional<std::string> mentionsLegales{};
    std::vector<std::string> piecesJointes{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    std::optional<std::string> validatedBy{};
    std::optional<std::string> validatedByName{};
    std::optional<DateTime> validatedAt{};
    DateTime updatedAt{};

    static const store::CollectionSchema<FactureIsar>& schema();
    // A new row (auto-increment key).
    static FactureIsar fromDomain(const facturation::Facture& f);
    // Throws JsonReadError when clientAdresseJson is not the JSON object of an address.
    facturation::Facture toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
};

}  // namespace tavrin
