#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/tresorerie/models/operation_tresorerie.h"

namespace tavrin::store {
class Store;
}

namespace tavrin {

// The stored treasury operation ("operations_tresorerie"). `numero` is unique
// and refusing, like the accounts' number. "montantSigne" is not stored.
struct OperationTresorerieIsar {
    static constexpr const char* kCollectionName = "operations_tresorerie";

    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string numero;
    tresorerie::TypeOperation type = tresorerie::TypeOperation::entree;
    tresorerie::CategorieOperation categorie = tresorerie::CategorieOperation::reglementClient;
    std::string compteId;
    std::string compteNom;
    DateTime dateOperation;
    double montant = 0;
    std::string libelle;
    std::optional<std::string> reference;
    std::optional<std::string> modeReglement;  // the value name; any other text reads as `especes`
    std::optional<std::string> reglementId;
    std::optional<std::string> factureId;
    std::optional<std::string> compteDestinationId;
    std::optional<std::string> tiersNom;
    std::optional<std::string> tiersId;
    tresorerie::StatutOperation statut = tresorerie::StatutOperation::brouillon;
    std::optional<std::string> notes;
    bool estRapprochee = false;
    std::optional<DateTime> dateRapprochement;
    std::string createdBy;
    std::string createdByName;
    DateTime createdAt;
    DateTime updatedAt;
    // The texts the list's search looks in (libelle, numero, compteNom,
    // tiersNom, reference), each case-folded, joined by kSearchSeparator:
    // kept with the row so that a search compares stored bytes instead of
    // folding five fields of every row. None on rows written before it was
    // kept; the search then looks in their fields one by one.
    std::optional<std::string> searchText;

    static constexpr char kSearchSeparator = '\x1f';

    static const store::CollectionSchema<OperationTresorerieIsar>& schema();
    // A new row (auto-increment key).
    static OperationTresorerieIsar fromDomain(const tresorerie::OperationTresorerie& o);
    tresorerie::OperationTresorerie toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    static store::Filter compteIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("compteId", value);
    }
    // Both bounds included.
    static store::Filter dateOperationBetween(const DateTime& lower, const DateTime& upper) {
        return store::Filter::between("dateOperation", lower, upper);
    }
    // Rows whose label, number, account name, third party or reference
    // contains the text, letter case ignored the Unicode way.
    static store::Filter searchContains(const std::string& text);
    static store::Sort sortByDateOperationDesc() { return store::Sort::desc("dateOperation"); }

    // The signed total of the account's validated operations (sorties
    // negative), summed by the database in one statement, inside the
    // calling thread's write transaction when one runs; 0 without any.
    static double totalValideesDuCompte(store::Store& store, const std::string& compteId);
};

}  // namespace tavrin
