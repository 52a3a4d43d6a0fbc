#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::tresorerie {

// Kind of treasury account. The chart of accounts has its own, unrelated
// comptabilite::TypeCompte.
enum class TypeCompte { banque, caisse, mobileMoney };

constexpr auto enumTable(TypeCompte) {
    return EnumTable<TypeCompte, 3>{"TypeCompte", {"banque", "caisse", "mobileMoney"}};
}

// Life-cycle status. The system only makes `actif` accounts; the other values
// arrive through the JSON form and are kept as read. Whether an account is in
// use is `estActif`.
enum class StatutCompte { actif, inactif, cloture };

constexpr auto enumTable(StatutCompte) {
    return EnumTable<StatutCompte, 3>{"StatutCompte", {"actif", "inactif", "cloture"}};
}

// A place where the business holds money: a bank account, a cash desk or a
// mobile-money wallet.
struct CompteTresorerie {
    std::string id;
    std::string numero;  // "BQ-001", "CA-002", "MM-003"
    std::string nom;
    TypeCompte type = TypeCompte::banque;
    std::optional<std::string> banque;           // bank accounts only
    std::optional<std::string> numeroCompte;     // bank accounts only
    std::optional<std::string> operateurMobile;  // mobile-money accounts only
    std::optional<std::string> numeroTelephone;  // mobile-money accounts only
    double soldeInitial = 0;
    double soldeCourant = 0;
    std::string devise = "FCFA";
    StatutCompte statut = StatutCompte::actif;
    bool estActif = true;
    bool peutEncaisser = true;
    bool peutDecaisser = true;
    std::optional<std::string> description;
    bool estParDefaut = false;
    DateTime createdAt;
    DateTime updatedAt;

    // The account form clears the fields that do not belong to the chosen
    // kind, so the five optional texts take three states: not given (kept),
    // given as none (cleared) or a text.
    struct Changes {
        std::optional<std::string> nom{};
        std::optional<TypeCompte> type{};
        std::optional<std::optional<std::string>> banque{};
        std::optional<std::optional<std::string>> numeroCompte{};
        std::optional<std::optional<std::string>> operateurMobile{};
        std::optional<std::optional<std::string>> numeroTelephone{};
        std::optional<double> soldeCourant{};
        std::optional<bool> estActif{};
        std::optional<bool> peutEncaisser{};
        std::optional<bool> peutDecaisser{};
        std::optional<std::optional<std::string>> description{};
        std::optional<bool> estParDefaut{};
        std::optional<DateTime> updatedAt{};
    };
    // id, numero, soldeInitial, devise, statut and createdAt always stay.
    CompteTresorerie copyWith(const Changes& c) const;

    Json toJson() const;
    // Throws JsonReadError on a missing or mistyped "id", "numero" or "nom",
    // a mistyped optional value or a date text that does not parse. Missing
    // dates take the application clock.
    static CompteTresorerie fromJson(const Json& j);

    bool operator==(const CompteTresorerie&) const = default;
};

}  // namespace tavrin::tresorerie
