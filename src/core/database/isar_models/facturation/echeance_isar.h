/*
 * Holds one due date as stored, together with the filters that find it. The invoice and client
 * names are kept in the row beside their identifiers, so a due date can be shown without loading
 * either. A row is found alone by businessId or with the others of its invoice by factureId.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/facturation/models/echeance.h"

namespace tavrin {

// The stored due date, one row per instalment of an invoice.
struct EcheanceIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string factureId{};
    std::string factureNumero{};
    std::string clientId{};
    std::string clientNom{};
    std::int64_t numeroEcheance = 0;
    std::int64_t totalEcheances = 0;
    DateTime dateEcheance{};
    double montantPrevu = 0;
    double montantRegle = 0;
    // None until a settlement date is recorded; absence survives a reload.
    std::optional<DateTime> dateReglement{};
    std::optional<std::string> modeReglement{};
    std::optional<std::string> reglementId{};
    std::vector<std::string> relanceIds{};
    // A NULL column reads as store::kNullInt here, whereas the two double amounts read NULL as 0.
    std::int64_t nombreRelances = 0;
    std::optional<DateTime> derniereRelance{};

    static const store::CollectionSchema<EcheanceIsar>& schema();
    static EcheanceIsar fromDomain(const facturation::Echeance& e);
    facturation::Echeance toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    // The due dates of one invoice (exact, case-sensitive).
    static store::Filter factureIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("factureId", value);
    }
};

}  // namespace tavrin
