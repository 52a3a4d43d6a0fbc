#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::facturation {

// Computed from the amounts and the device clock; written, never read back.
enum class StatutEcheance { aVenir, due, enRetard, partiellementPayee, payee };
constexpr auto enumTable(StatutEcheance) {
    return EnumTable<StatutEcheance, 5>{"StatutEcheance", {"aVenir", "due", "enRetard", "partiellementPayee", "payee"}};
}

// One instalment of an invoice's payment schedule.
struct Echeance {
    std::string id{};
    std::string factureId{};
    std::string factureNumero{};
    std::string clientId{};
    std::string clientNom{};
    std::int64_t numeroEcheance = 1;  // from 1
    std::int64_t totalEcheances = 1;
    DateTime dateEcheance{};
    double montantPrevu = 0;
    double montantRegle = 0;
    std::optional<DateTime> dateReglement{};
    std::optional<std::string> modeReglement{};  // free text
    std::optional<std::string> reglementId{};
    std::vector<std::string> relanceIds{};
    std::int64_t nombreRelances = 0;
    std::optional<DateTime> derniereRelance{};

    double montantRestant() const { return montantPrevu - montantRegle; }
    bool estPayee() const;
    // Whole days past the due date by the device clock; 0 once paid.
    std::int64_t joursRetard() const;
    StatutEcheance statut() const;
    // "Échéance 2/3".
    std::string libelle() const;

    Json toJson() const;
    // Throws JsonReadError on a missing required key, a wrong JSON type (a real
    // in an integer key included) or a date text that does not parse.
    static Echeance fromJson(const Json& j);
};

}  // namespace tavrin::facturation
