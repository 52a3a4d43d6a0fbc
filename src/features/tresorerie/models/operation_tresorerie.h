#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/facturation/models/mode_reglement.h"
#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::tresorerie {

// Direction: `entree` adds the amount to the account, `sortie` takes it away.
enum class TypeOperation { entree, sortie };

constexpr auto enumTable(TypeOperation) {
    return EnumTable<TypeOperation, 2>{"TypeOperation", {"entree", "sortie"}};
}

enum class CategorieOperation {
    reglementClient,
    paiementFournisseur,
    virement,  // internal transfer between two accounts of the business
    fraisGeneraux,
    salaires,
    autreEntree,
    autreSortie,
};

constexpr auto enumTable(CategorieOperation) {
    return EnumTable<CategorieOperation, 7>{
        "CategorieOperation",
        {"reglementClient", "paiementFournisseur", "virement", "fraisGeneraux", "salaires", "autreEntree",
         "autreSortie"}};
}

// The categories an operation entered by hand may take in this direction, in
// the form's order; the transfer request only when asked for (a draft being
// edited stays an income or an outflow: a transfer is approved, not edited).
const std::vector<CategorieOperation>& categoriesDuType(TypeOperation type, bool avecVirement = true);

// Only `validee` operations count in the account's balance.
enum class StatutOperation { brouillon, validee, annulee };

constexpr auto enumTable(StatutOperation) {
    return EnumTable<StatutOperation, 3>{"StatutOperation", {"brouillon", "validee", "annulee"}};
}

// One movement of money into or out of a treasury account.
struct OperationTresorerie {
    std::string id;
    std::string numero;  // "OPT-2025-00001"
    TypeOperation type = TypeOperation::entree;
    CategorieOperation categorie = CategorieOperation::autreEntree;
    std::string compteId;
    std::string compteNom;
    DateTime dateOperation;
    double montant = 0;  // never negative: the direction is in `type`
    std::string libelle;
    std::optional<std::string> reference;
    std::optional<facturation::ModeReglement> modeReglement;
    std::optional<std::string> reglementId;
    std::optional<std::string> factureId;
    // Outgoing leg of a transfer: the destination account; incoming leg: the source.
    std::optional<std::string> compteDestinationId;
    std::optional<std::string> tiersNom;
    std::optional<std::string> tiersId;
    StatutOperation statut = StatutOperation::brouillon;
    std::optional<std::string> notes;
    bool estRapprochee = false;
    std::optional<DateTime> dateRapprochement;
    std::string createdBy;
    std::string createdByName;
    DateTime createdAt;
    DateTime updatedAt;

    // The amount with the direction's sign; written to JSON only.
    double montantSigne() const { return type == TypeOperation::sortie ? -montant : montant; }

    // Undoing a reconciliation clears reglementId and dateRapprochement, so
    // both take three states: not given (kept), none (cleared) or a value.
    struct Changes {
        std::optional<std::string> libelle{};
        std::optional<StatutOperation> statut{};
        std::optional<std::optional<std::string>> reglementId{};
        std::optional<bool> estRapprochee{};
        std::optional<std::optional<DateTime>> dateRapprochement{};
    };
    // updatedAt is required: every change is stamped by its caller.
    OperationTresorerie copyWith(const DateTime& updatedAt, const Changes& c) const;

    // 25 keys; "montantSigne" is written and never read.
    Json toJson() const;
    // Throws JsonReadError on a missing or mistyped required key ("id",
    // "numero", "compteId", "dateOperation", "montant", "libelle"), a mistyped
    // optional value or a date text that does not parse.
    static OperationTresorerie fromJson(const Json& j);

    bool operator==(const OperationTresorerie&) const = default;
};

}  // namespace tavrin::tresorerie
