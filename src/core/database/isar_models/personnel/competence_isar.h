#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/personnel/models/competence.h"

namespace tavrin {

// One entry of the skill catalogue in the local database.
struct CompetenceIsar {
    static constexpr std::string_view collectionName = "competences";

    std::int64_t id = store::kAutoIncrement;
    std::int64_t businessId = 0;
    std::string categorie{};
    std::optional<std::string> description{};
    std::string nom{};

    static const store::CollectionSchema<CompetenceIsar>& schema();

    static CompetenceIsar fromDomain(const personnel::Competence& c);
    personnel::Competence toDomain() const;

    static store::Filter businessIdEqualTo(std::int64_t id) { return store::Filter::equalTo("businessId", id); }
};

}  // namespace tavrin
