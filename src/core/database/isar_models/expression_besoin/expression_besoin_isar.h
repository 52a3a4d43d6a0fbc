#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/expression_besoin/models/expression_besoin.h"
#include "platform/date_time.h"

namespace tavrin {

// Stored row of a purchase requisition ("expressions_besoin"). The type, the
// lines and the confirmation date live in lignesJson, a versioned object
// {"_v":2,"type":...,"lignes":[...],"lignesCharges":[...],"dateConfirmation":...};
// orders and receptions are JSON arrays, absent when empty.
struct ExpressionBesoinIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string numero;  // unique: a second requisition with a used number is refused
    DateTime dateCreation;
    expression_besoin::StatutExpressionBesoin statut = expression_besoin::StatutExpressionBesoin::brouillon;
    std::string lignesJson;
    std::string demandeurId;
    std::string demandeurNom;
    std::optional<std::string> observation;
    std::optional<DateTime> dateValidation;
    DateTime createdAt;
    DateTime updatedAt;
    std::optional<std::string> fournisseurId;
    std::optional<std::string> fournisseurNom;
    std::optional<std::string> fournisseurEmail;
    std::optional<DateTime> dateReceptionPrevue;
    std::optional<std::string> numeroBonCommande;
    std::optional<DateTime> dateCommande;
    std::optional<std::string> bonCommandesJson;
    std::optional<std::string> receptionsJson;
    std::optional<DateTime> prochaineLivraisonPrevue;
    std::optional<std::string> numeroBonReception;
    // The receiving location, which the reception of a delivery needs; rows
    // written before these columns read none.
    std::optional<std::string> emplacementId;
    std::optional<std::string> emplacementNom;

    static const store::CollectionSchema<ExpressionBesoinIsar>& schema();
    static ExpressionBesoinIsar fromDomain(const expression_besoin::ExpressionBesoin& e);
    // Also reads the older forms: lines as a plain JSON array, and a single
    // order held only in the supplier fields. Throws JsonReadError on a text
    // that does not decode, a lignesJson of another version, or a bad element.
    expression_besoin::ExpressionBesoin toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Sort sortByDateCreationDesc() { return store::Sort::desc("dateCreation"); }
};

}  // namespace tavrin
