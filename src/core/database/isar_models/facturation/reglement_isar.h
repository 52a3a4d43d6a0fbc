#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_models/facturation/affectation_reglement_isar.h"
#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/facturation/models/reglement.h"

namespace tavrin {

// The stored settlement with its allocations.
struct ReglementIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string numero{};
    std::string type{};
    std::string clientId{};
    std::string clientNom{};
    DateTime dateReglement{};
    double montant = 0;
    std::string modeReglement{};
    std::optional<std::string> reference{};
    std::optional<std::string> banque{};
    std::optional<std::string> numeroCheque{};
    std::optional<std::string> numeroCompte{};
    std::vector<AffectationReglementIsar> affectations{};
    // The invoices the allocations name, kept apart so that an invoice's
    // settlements are found without reading every settlement: all of them,
    // and the first one under an index ("" without allocation). None on rows
    // written before the columns existed.
    std::optional<std::vector<std::string>> factureIdsAffectees{};
    std::optional<std::string> factureIdAffectee{};
    std::optional<std::string> journalId{};
    std::optional<std::string> numeroEcriture{};
    std::string statut{};
    std::optional<std::string> notes{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    DateTime updatedAt{};

    static const store::CollectionSchema<ReglementIsar>& schema();
    static ReglementIsar fromDomain(const facturation::Reglement& r);
    facturation::Reglement toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    // The settlements whose first allocation is to that invoice (every
    // settlement of a sale has one allocation), through the index; rows older
    // than the column are matched on their allocations.
    static store::Filter factureAffecteeEgale(const std::string& factureId) {
        return store::Filter::equalTo("factureIdAffectee", factureId) ||
               (store::Filter::isNull("factureIdAffectee") &&
                store::Filter::contains("affectations", "\"" + factureId + "\""));
    }
    // Every settlement with an allocation to that invoice, wherever it stands.
    static store::Filter factureAffecteeContient(const std::string& factureId) {
        const std::string quoted = "\"" + factureId + "\"";
        return store::Filter::contains("factureIdsAffectees", quoted) ||
               (store::Filter::isNull("factureIdsAffectees") && store::Filter::contains("affectations", quoted));
    }
};

}  // namespace tavrin
