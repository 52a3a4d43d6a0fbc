#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::clients {

// Kind of value of a custom client field.
enum class TypeChamp { texte, email, telephone, nombre, pourcentage, montant, date, booleen, adresse, liste };

constexpr auto enumTable(TypeChamp) {
    return EnumTable<TypeChamp, 10>{
        "TypeChamp",
        {"texte", "email", "telephone", "nombre", "pourcentage", "montant", "date", "booleen", "adresse", "liste"}};
}

// Label in the settings screen.
constexpr std::string_view typeChampLabel(TypeChamp t) {
    switch (t) {
    case TypeChamp::texte: return "Texte";
    case TypeChamp::email: return "Email";
    case TypeChamp::telephone: return "Telephone";
    case TypeChamp::nombre: return "Nombre";
    case TypeChamp::pourcentage: return "Pourcentage";
    case TypeChamp::montant: return "Montant";
    case TypeChamp::date: return "Date";
    case TypeChamp::booleen: return "Oui/Non";
    case TypeChamp::adresse: return "Adresse";
    case TypeChamp::liste: return "Liste de choix";
    }
    return "";
}

// Exact names ("telephone", "booleen" carry no accent); anything else gives texte.
TypeChamp typeChampFromString(std::string_view s);

// Width of a field in the client form.
enum class LargeurChamp { full, half };

constexpr auto enumTable(LargeurChamp) { return EnumTable<LargeurChamp, 2>{"LargeurChamp", {"full", "half"}}; }

constexpr std::string_view largeurChampLabel(LargeurChamp l) {
    return l == LargeurChamp::half ? "Demi-largeur" : "Largeur complète";
}

// Exactly "half" gives half; anything else full.
LargeurChamp largeurChampFromString(std::string_view s);

// Definition of one custom field of the client form. A client's value is
// kept under the field's label, not its id.
struct ChampPersonnalise {
    std::string id;  // "champ_" + six digits
    std::string label;
    TypeChamp type = TypeChamp::texte;
    std::optional<std::string> valeurDefaut;
    bool obligatoire = false;
    std::optional<std::vector<std::string>> options;  // the choices of a liste field
    std::int64_t ordre = 0;
    bool actif = true;
    LargeurChamp largeur = LargeurChamp::full;
    DateTime createdAt;
    DateTime updatedAt;

    // 11 keys; "options" null when none.
    Json toJson() const;
    static ChampPersonnalise fromJson(const Json& j);
};

}  // namespace tavrin::clients
