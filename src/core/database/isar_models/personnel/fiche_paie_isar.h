/*
 * Declares the stored form of a payslip: plain members, the schema that maps them to columns, the
 * conversions from and to the record, and a filter to find a row by the record's identifier.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/personnel/models/fiche_paie.h"
#include "platform/date_time.h"

namespace tavrin {

// One payslip in the local database.
struct FichePaieIsar {
    // Differs from the name given to the schema, "FichePaieIsar", which is the one the table
    // carries.
    static constexpr std::string_view collectionName = "fiches_paie";

    std::int64_t id = store::kAutoIncrement;
    std::int64_t annee = 0;
    // The record's identifier, unique among the stored payslips, as opposed to id, the store's own
    // key.
    std::int64_t businessId = 0;
    std::optional<std::string> commentaire{};
    double cotisationsPatronales = 0.0;
    double cotisationsSalariales = 0.0;
    DateTime dateGeneration{};
    std::optional<DateTime> datePaiement{};
    std::optional<DateTime> dateValidation{};
    double deductions = 0.0;
    double heuresNormales = 0.0;
    double heuresSupplementaires = 0.0;
    double indemnites = 0.0;
    std::int64_t mois = 0;
    std::int64_t personnelId = 0;
    double primes = 0.0;
    double salaireBase = 0.0;
    // Starts at the same value that the schema falls back to for an unreadable status.
    personnel::StatutPaie statut = personnel::StatutPaie::brouillon;
    double tauxHeuresSupp = 0.0;
    double tauxHoraire = 0.0;

    static const store::CollectionSchema<FichePaieIsar>& schema();

    static FichePaieIsar fromDomain(const personnel::FichePaie& f);
    personnel::FichePaie toDomain() const;

    // The text must match the property name in the schema exactly; the compiler does not check it.
    static store::Filter businessIdEqualTo(std::int64_t id) { return store::Filter::equalTo("businessId", id); }
};

}  // namespace tavrin
