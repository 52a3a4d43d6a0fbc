#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/schema.h"
#include "platform/date_time.h"

namespace tavrin {

// An item's prices and stock for one warehouse. The table is opened with the
// others so that older files keep it, but nothing reads or writes it: it has
// no record and no conversions.
struct StockEntrepotIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string entrepotId;
    std::string code;
    std::optional<std::string> codeBarre;
    std::string nom;
    std::optional<std::string> description;
    double prixAchat = 0;
    double prixVente = 0;
    double tva = 0;
    std::string unite;
    double stockActuel = 0;
    bool actif = false;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;

    static const store::CollectionSchema<StockEntrepotIsar>& schema();
};

}  // namespace tavrin
