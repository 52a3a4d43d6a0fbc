#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::clients {

// A credit adds the amount to the client's balance, a debit subtracts it.
enum class TypeMouvementCompte { credit, debit };

constexpr auto enumTable(TypeMouvementCompte) {
    return EnumTable<TypeMouvementCompte, 2>{"TypeMouvementCompte", {"credit", "debit"}};
}

// What gave rise to a movement. No operation creates `ajustement`: it is
// what a missing or unknown origin reads as.
enum class OrigineM { vente, depot, remboursement, ajustement };

constexpr auto enumTable(OrigineM) {
    return EnumTable<OrigineM, 4>{"OrigineM", {"vente", "depot", "remboursement", "ajustement"}};
}

// Exact, case-sensitive; anything else (none included) gives ajustement.
OrigineM origineMFromString(std::optional<std::string_view> s);

// One credit or debit of a client's account with the balance just after it.
struct MouvementCompteClient {
    std::string id;  // "mv_<uuid>"
    std::string clientId;
    TypeMouvementCompte type = TypeMouvementCompte::credit;
    double montant = 0.0;  // never negative from nouveau: the direction is the type
    double soldeApres = 0.0;
    OrigineM origine = OrigineM::ajustement;
    std::optional<std::string> referenceId;     // the sale's id
    std::optional<std::string> referenceLabel;  // "Vente <reference>"
    std::optional<std::string> note;
    std::optional<std::string> createdBy;
    std::optional<std::string> createdByName;
    DateTime createdAt;
    DateTime updatedAt;

    struct Nouveau {
        std::string clientId;
        TypeMouvementCompte type = TypeMouvementCompte::credit;
        double montant = 0.0;
        OrigineM origine = OrigineM::ajustement;
        std::optional<std::string> note;
        std::optional<std::string> createdBy;
        std::optional<std::string> createdByName;
        std::optional<std::string> referenceId;
        std::optional<std::string> referenceLabel;
    };
    // A fresh movement: the amount's absolute value, balance 0 (set when the
    // movement is recorded), both dates one reading of the application clock.
    static MouvementCompteClient nouveau(const Nouveau& n);

    // Only soldeApres changes; updatedAt stays.
    MouvementCompteClient copyWith(double soldeApres) const;

    // 13 keys, amounts as reals.
    Json toJson() const;
    // An unknown "type" reads credit and an unknown "origine" text ajustement;
    // a non-text "origine" fails.
    static MouvementCompteClient fromJson(const Json& j);
};

}  // namespace tavrin::clients
