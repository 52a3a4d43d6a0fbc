#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/stocks/models/bon_stock.h"
#include "platform/date_time.h"

namespace tavrin {

// Stored row of a stock voucher ("bons_stock"); the lines are one JSON text.
struct BonStockIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string reference;
    stocks::TypeBon type = stocks::TypeBon::entree;
    stocks::StatutBon statut = stocks::StatutBon::brouillon;
    DateTime date;
    std::optional<std::string> entrepotSourceId;
    std::optional<std::string> entrepotSourceNom;
    std::optional<std::string> entrepotDestinationId;
    std::optional<std::string> entrepotDestinationNom;
    std::string lignesJson;
    double montantTotal = 0;
    std::optional<std::string> motif;
    std::optional<std::string> beneficiaire;
    std::optional<std::string> notes;
    std::optional<std::string> creePar;
    DateTime createdAt;
    // Kept so that a voucher stored and then served or pushed again keeps its
    // change time; older rows read none.
    std::optional<DateTime> updatedAt;

    static const store::CollectionSchema<BonStockIsar>& schema();
    // Refuses (EmptyBusinessIdError) a voucher without identifier.
    static BonStockIsar fromDomain(const stocks::BonStock& b);
    // Throws JsonReadError when lignesJson is not a JSON array of line objects.
    stocks::BonStock toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Sort sortByDateDesc() { return store::Sort::desc("date"); }
};

}  // namespace tavrin
