/*
 * Describes how change events are stored, built, exported and selected, and which operations each
 * collection's events may carry. An event starts in create as pending, is stored through the
 * schema, and is later found again by its eventId to be marked or pruned. The unique eventId index
 * is what lets a changed copy replace the stored row.
 */
#include "core/sync/models/sync_event.h"

#include <algorithm>

#include "platform/ids.h"

namespace tavrin {

// The schema is a function-local static: built at the first call, then shared, so the reference
// stays valid. The properties are listed in name order, and their position is their property id,
// so a new one belongs at its alphabetical place.
const store::CollectionSchema<SyncEvent>& SyncEvent::schema() {
    using namespace store;
    using R = SyncEvent;
    // The pending-events query filters on synced and orders by createdAt,
    // which the composite index serves.
    static const CollectionSchema<R> s("SyncEvent", &R::id, {
        prop("collection", &R::collection),
        prop("createdAt", &R::createdAt),
        prop("deviceId", &R::deviceId),
        prop("documentId", &R::documentId),
        prop("eventId", &R::eventId, Index::uniqueReplace()),
        prop("operation", &R::operation),
        prop("payload", &R::payload),
        prop("seqId", &R::seqId, Index::value()),
        prop("synced", &R::synced),
    }, {
        CompositeIndex{.name = "synced_createdAt", .properties = {"synced", "createdAt"}},
    });
    return s;
}

SyncEvent SyncEvent::create(std::string collection, std::string documentId, std::string_view operation,
                            const std::optional<Json>& payload, std::string deviceId, DateTime createdAt) {
    // id is not set here and keeps its auto-increment default, leaving the key to the store. The
    // payload is turned into text now, so later changes to the caller's JSON do not reach the
    // event.
    return SyncEvent{
        .eventId = uuidV4(),
        .collection = std::move(collection),
        .documentId = std::move(documentId),
        .operation = std::string(operation),
        .payload = payload ? json::dumpCompact(*payload) : std::string("{}"),
        .deviceId = std::move(deviceId),
        .createdAt = createdAt,
        .synced = false,
        .seqId = std::nullopt,
    };
}

Json SyncEvent::toJson() const {
    Json j = Json::object();
    j["eventId"] = eventId;
    j["collection"] = collection;
    j["documentId"] = documentId;
    j["operation"] = operation;
    j["payload"] = payload;
    j["deviceId"] = deviceId;
    j["createdAt"] = json::value(createdAt);
    j["synced"] = synced;
    // An unset seqId is written as null rather than left out, so the key is present in either
    // case.
    j["seqId"] = json::value(seqId);
    return j;
}

// An empty list gives a filter that matches no event, so pruning with no ids deletes nothing.
store::Filter SyncEvent::eventIdAnyOf(const std::vector<std::string>& eventIds) {
    std::vector<store::FilterValue> values(eventIds.begin(), eventIds.end());
    return store::Filter::anyOf("eventId", std::move(values));
}

std::vector<std::string_view> syncEventOperationsFor(std::string_view collection) {
    // Without this check an unlisted name, such as "sessions_caisse", would fall through to the
    // default set at the end.
    if (std::find(kSyncEventCollections.begin(), kSyncEventCollections.end(), collection) ==
        kSyncEventCollections.end())
        return {};
    using S = SyncEvent;
    // Collections that differ from the default are tested first; a listed name that no branch
    // catches gets insert, update and delete.
    for (std::string_view c : {"audit_logs", "champs_personnalises", "chat_messages", "mouvements_compte_client",
                               "personnel_competences"})
        if (collection == c) return {S::kInsert, S::kDelete};
    if (collection == "commentaires" || collection == "parametres") return {S::kInsert, S::kUpdate};
    if (collection == "article_entrepots") return {S::kUpdate, S::kDelete};
    if (collection == "clients" || collection == "stock_emplacements")
        return {S::kInsert, S::kUpdate, S::kDelete, S::kDelta};
    // These two use "create" where the others use "insert".
    if (collection == "formule_categories" || collection == "formule_familles")
        return {S::kCreate, S::kUpdate, S::kDelete};
    return {S::kInsert, S::kUpdate, S::kDelete};
}

}  // namespace tavrin
