#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::comptabilite {

// `classe4_tiers` is also what any unknown class reads as.
enum class ClasseCompte {
    classe1_capitaux,
    classe2_immobilisations,
    classe3_stocks,
    classe4_tiers,
    classe5_tresorerie,
    classe6_charges,
    classe7_produits,
    classe8_special,
};

constexpr auto enumTable(ClasseCompte) {
    return EnumTable<ClasseCompte, 8>{
        "ClasseCompte",
        {"classe1_capitaux", "classe2_immobilisations", "classe3_stocks", "classe4_tiers", "classe5_tresorerie",
         "classe6_charges", "classe7_produits", "classe8_special"}};
}

// Detail account (takes entries) or heading. The treasury account kind is the
// unrelated tresorerie::TypeCompte.
enum class TypeCompte { detail, titrage };

constexpr auto enumTable(TypeCompte) { return EnumTable<TypeCompte, 2>{"TypeCompte", {"detail", "titrage"}}; }

// One account of the chart of accounts.
struct Compte {
    std::string id;
    std::string numero;  // digits, sorted as text
    std::string libelle;
    ClasseCompte classe = ClasseCompte::classe4_tiers;
    TypeCompte type = TypeCompte::detail;
    std::optional<std::string> compteParentId;
    bool actif = true;
    bool lettrable = false;
    DateTime createdAt;
    DateTime updatedAt;

    // "411000 - Clients"
    std::string libelleComplet() const { return numero + " - " + libelle; }

    // Ten keys.
    Json toJson() const;
    static Compte fromJson(const Json& j);

    bool operator==(const Compte&) const = default;
};

}  // namespace tavrin::comptabilite
