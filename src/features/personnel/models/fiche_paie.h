#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::personnel {

enum class StatutPaie { brouillon, valide, paye };
constexpr auto enumTable(StatutPaie) { return EnumTable<StatutPaie, 3>{"StatutPaie", {"brouillon", "valide", "paye"}}; }

// The payslip of one staff member for one month.
struct FichePaie {
    std::int64_t id = 0;
    std::int64_t personnelId = 0;  // Personnel::id
    std::int64_t mois = 1;         // 1 to 12
    std::int64_t annee = 0;
    double salaireBase = 0.0;
    double heuresNormales = 0.0;  // decimal hours; part of no derived value
    double heuresSupplementaires = 0.0;
    double tauxHoraire = 0.0;
    double tauxHeuresSupp = 1.25;  // multiplier of the hourly rate for overtime
    double primes = 0.0;
    double indemnites = 0.0;
    double deductions = 0.0;
    double cotisationsSalariales = 0.0;
    double cotisationsPatronales = 0.0;
    StatutPaie statut = StatutPaie::brouillon;
    DateTime dateGeneration = DateTime::now();  // the device clock, when not given
    std::optional<DateTime> dateValidation{};
    std::optional<DateTime> datePaiement{};
    std::optional<std::string> commentaire{};

    bool operator==(const FichePaie&) const = default;

    Json toJson() const;
    // "id", "personnelId", "mois", "annee" required integers; amounts 0 and
    // tauxHeuresSupp 1.25 when absent; an unknown state reads `brouillon`.
    static FichePaie fromJson(const Json& j);

    struct Changes {
        std::optional<std::int64_t> id{};
        std::optional<StatutPaie> statut{};
        std::optional<DateTime> dateGeneration{};
        std::optional<DateTime> dateValidation{};
        std::optional<DateTime> datePaiement{};
    };
    // A field not given keeps its value; no date can be cleared.
    FichePaie copyWith(const Changes& c) const;

    // base + overtime (hours x rate x multiplier) + bonuses + allowances; no rounding.
    double salaireBrut() const;
    // gross - (employee contributions + deductions).
    double salaireNet() const;
    // gross + employer contributions.
    double coutEmployeur() const;
    // "Mars 2025"; a month outside 1 to 12 is written as its number.
    std::string periodeLabel() const;
};

}  // namespace tavrin::personnel
