#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/personnel/models/conge.h"
#include "platform/date_time.h"

namespace tavrin {

// One leave in the local database. A stored kind that is no TypeConge name reads
// congesPayes here, whereas the JSON reader falls back to autre.
struct CongeIsar {
    static constexpr std::string_view collectionName = "conges";

    std::int64_t id = store::kAutoIncrement;
    std::int64_t businessId = 0;
    DateTime dateCreation{};
    DateTime dateDebut{};
    DateTime dateFin{};
    std::optional<std::string> motif{};
    std::optional<std::string> notificationChannel{};
    std::optional<DateTime> notificationDate{};
    bool notificationEnvoyee = false;
    std::int64_t personnelId = 0;
    personnel::StatutConge statut = personnel::StatutConge::actif;
    personnel::TypeConge type = personnel::TypeConge::congesPayes;

    static const store::CollectionSchema<CongeIsar>& schema();

    static CongeIsar fromDomain(const personnel::Conge& c);
    personnel::Conge toDomain() const;

    static store::Filter businessIdEqualTo(std::int64_t id) { return store::Filter::equalTo("businessId", id); }
    static store::Sort sortByDateDebutDesc() { return store::Sort::desc("dateDebut"); }
};

}  // namespace tavrin
