#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/catalogue/models/formule.h"
#include "platform/date_time.h"

namespace tavrin {

// The stored form of a set menu; its lines are one compact JSON text each.
struct FormuleIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    std::optional<std::string> image{};
    double prixVente = 0;
    double tva = 0;
    bool actif = true;
    std::int64_t ordre = 0;
    std::vector<std::string> lignesJson{};
    bool useStockVirtuel = false;
    std::optional<std::string> formuleFamilleId{};
    std::optional<std::string> formuleCategorieId{};
    std::optional<DateTime> periodeActiviteDebut{};
    std::optional<DateTime> periodeActiviteFin{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};
    DateTime createdAt{};
    DateTime updatedAt{};

    static const store::CollectionSchema<FormuleIsar>& schema();

    static FormuleIsar fromDomain(const catalogue::Formule& f);
    // Throws JsonReadError when a line does not read back: a set menu is never
    // returned with a line missing.
    catalogue::Formule toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
};

}  // namespace tavrin
