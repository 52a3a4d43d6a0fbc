#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/personnel/models/poste.h"
#include "platform/date_time.h"

namespace tavrin {

// One position in the local database, with its row time stamps and sync flags.
struct PosteIsar {
    static constexpr std::string_view collectionName = "postes";

    std::int64_t id = store::kAutoIncrement;
    std::int64_t businessId = 0;
    DateTime createdAt{};  // the record's dateCreation
    bool deletePending = false;
    std::int64_t departementId = 0;
    std::optional<std::string> description{};
    std::string statut{};
    std::optional<std::int64_t> superieurPosteId{};
    bool syncPending = false;
    std::string titre{};
    DateTime updatedAt{};

    static const store::CollectionSchema<PosteIsar>& schema();

    // A new row, both flags false; createdAt is dateCreation or, without one, now
    // (device clock), and updatedAt now.
    static PosteIsar fromDomain(const personnel::Poste& p);
    personnel::Poste toDomain() const;

    static store::Filter businessIdEqualTo(std::int64_t id) { return store::Filter::equalTo("businessId", id); }
    static store::Filter syncPendingEqualTo(bool v) { return store::Filter::equalTo("syncPending", v); }
    static store::Filter deletePendingEqualTo(bool v) { return store::Filter::equalTo("deletePending", v); }
};

}  // namespace tavrin
