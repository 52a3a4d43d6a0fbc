#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::facturation {

// net: days after the start; finDeMois: days after the end of the start's
// month; fixe: a fixed day of the month reached after the days.
enum class TypeEcheance { net, finDeMois, fixe };
constexpr auto enumTable(TypeEcheance) {
    return EnumTable<TypeEcheance, 3>{"TypeEcheance", {"net", "finDeMois", "fixe"}};
}

// One instalment of a payment term.
struct EcheanceCondition {
    double pourcentage = 0;  // share of the invoice total, VAT included
    std::int64_t jours = 0;
    TypeEcheance type = TypeEcheance::net;
    std::optional<std::int64_t> jourFixe{};  // 15 when none, for a fixe rule

    // The due date of this instalment for an invoice dated `debut`. Days are
    // 24-hour steps of the instant; the dates of finDeMois and fixe are local
    // midnights, out-of-range days rolling into the neighbouring month.
    DateTime calculerDateEcheance(const DateTime& debut) const;

    Json toJson() const;
    static EcheanceCondition fromJson(const Json& j);
};

// A named list of instalment rules.
struct ConditionPaiement {
    std::string id{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    std::vector<EcheanceCondition> echeances{};
    double escompte = 0;  // early-payment figures, carried only
    std::int64_t joursEscompte = 0;
    bool actif = true;
    bool parDefaut = false;
    DateTime createdAt{};
    DateTime updatedAt{};

    // The six built-in terms, new at each call, stamped with one reading of the device clock.
    static std::vector<ConditionPaiement> conditionsParDefaut();

    Json toJson() const;
    // Throws JsonReadError on a missing required key, a wrong JSON type (30.0
    // for an integer included) or a bad date text.
    static ConditionPaiement fromJson(const Json& j);
};

}  // namespace tavrin::facturation
