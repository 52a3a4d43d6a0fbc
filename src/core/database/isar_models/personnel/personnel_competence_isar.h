#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/personnel/models/personnel_competence.h"
#include "platform/date_time.h"

namespace tavrin {

// One skill held by a staff member in the local database. Its businessId is the text
// "<personnelId>_<competenceId>", so storing the same pair again replaces the row: a
// staff member holds a catalogue skill at most once.
struct PersonnelCompetenceIsar {
    static constexpr std::string_view collectionName = "personnel_competences";

    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::optional<std::string> commentaire{};
    std::int64_t competenceId = 0;
    DateTime dateAcquisition{};
    std::int64_t niveau = 0;
    std::int64_t personnelId = 0;

    static const store::CollectionSchema<PersonnelCompetenceIsar>& schema();

    static PersonnelCompetenceIsar fromDomain(const personnel::PersonnelCompetence& pc);
    personnel::PersonnelCompetence toDomain() const;

    // Exact and case-sensitive.
    static store::Filter businessIdEqualTo(const std::string& key) {
        return store::Filter::equalTo("businessId", key);
    }
    static store::Filter competenceIdEqualTo(std::int64_t id) { return store::Filter::equalTo("competenceId", id); }
};

}  // namespace tavrin
