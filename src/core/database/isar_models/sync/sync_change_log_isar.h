#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/database/store/schema.h"
#include "platform/date_time.h"

namespace tavrin {

// The deletion log: one row per deletion of a record of fifteen kinds on the
// server machine. Local only, no record and no unique index: two deletions
// of one record give two rows.
struct SyncChangeLogIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string collection;
    std::string businessId;
    std::string operation;  // always "delete"
    DateTime changedAt;     // the machine's local clock
    bool synced = false;

    static const store::CollectionSchema<SyncChangeLogIsar>& schema();

    // The row that logs one deletion: operation "delete", not yet synced.
    static SyncChangeLogIsar forDeletion(std::string collection, std::string businessId, DateTime changedAt);
};

// The collection texts of the log. Two differ from their change-event names:
// "articleEntrepots" (events: "article_entrepots") and "sessions_caisse"
// (events: "sessionsCaisse").
inline constexpr std::array<std::string_view, 15> kSyncChangeLogCollections = {
    "activites", "articleEntrepots", "articles", "categories", "contacts",        "emplacements", "entrepots",
    "familles",  "fournisseurs",     "leads",    "messages",   "notifications", "sessions_caisse", "tickets",
    "ventes"};

}  // namespace tavrin
