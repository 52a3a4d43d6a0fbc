#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/facturation/models/mode_reglement.h"
#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::facturation {

enum class TypeReglement { encaissement, remboursement };
constexpr auto enumTable(TypeReglement) {
    return EnumTable<TypeReglement, 2>{"TypeReglement", {"encaissement", "remboursement"}};
}

enum class StatutReglement { brouillon, valide, annule };
constexpr auto enumTable(StatutReglement) {
    return EnumTable<StatutReglement, 3>{"StatutReglement", {"brouillon", "valide", "annule"}};
}

// The part of a settlement given to one invoice, or to one of its due dates.
struct AffectationReglement {
    std::string factureId{};
    std::string factureNumero{};
    std::optional<std::string> echeanceId{};
    double montantAffecte = 0;

    Json toJson() const;
    static AffectationReglement fromJson(const Json& j);
};

// Money received from (encaissement) or paid back to (remboursement) an
// invoice's party, with its allocations to invoices.
struct Reglement {
    std::string id{};
    std::string numero{};
    TypeReglement type = TypeReglement::encaissement;
    std::string clientId{};
    std::string clientNom{};
    DateTime dateReglement{};
    double montant = 0;
    ModeReglement modeReglement = ModeReglement::especes;
    std::optional<std::string> reference{};
    std::optional<std::string> banque{};
    std::optional<std::string> numeroCheque{};
    std::optional<std::string> numeroCompte{};
    std::vector<AffectationReglement> affectations{};
    std::optional<std::string> journalId{};
    std::optional<std::string> numeroEcriture{};
    StatutReglement statut = StatutReglement::brouillon;
    std::optional<std::string> notes{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    DateTime updatedAt{};

    double montantAffecte() const;
    // Negative when the allocations exceed the amount.
    double montantNonAffecte() const;

    // Validating or cancelling: both values always replace the old ones.
    Reglement copyWith(StatutReglement newStatut, const DateTime& newUpdatedAt) const;

    Json toJson() const;
    // Throws JsonReadError on a missing required key, a wrong JSON type or a bad date text.
    static Reglement fromJson(const Json& j);
};

}  // namespace tavrin::facturation
