/*
 * Maps a messaging campaign between its domain value and its stored row, and describes the row's
 * columns to the store. Channel and status are held as enumerator names and resolved again on
 * reading, so an unknown name gives a default, not an error.
 */
#include "core/database/isar_models/messagerie/campagne_isar.h"

namespace tavrin {

const store::CollectionSchema<CampagneIsar>& CampagneIsar::schema() {
    using namespace store;
    using C = CampagneIsar;
    // Shared by all callers after the first. Only businessId is unique; the other indexes accept
    // repeated values, by hash on canal, groupeId and statut, by value on names and dates.
    static const CollectionSchema<C> s("CampagneIsar", &C::id, {
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("canal", &C::canal, Index::hash()),
        prop("clientIds", &C::clientIds),
        prop("createdAt", &C::createdAt, Index::value()),
        prop("dateEnvoi", &C::dateEnvoi),
        prop("dateProgrammee", &C::dateProgrammee),
        prop("envoyesCount", &C::envoyesCount),
        prop("erreursCount", &C::erreursCount),
        prop("groupeId", &C::groupeId, Index::hash()),
        prop("message", &C::message),
        prop("nom", &C::nom, Index::value()),
        prop("objet", &C::objet),
        prop("statut", &C::statut, Index::hash()),
        prop("updatedAt", &C::updatedAt, Index::value()),
    });
    return s;
}

// The initializer names no id, which therefore stays kAutoIncrement and leaves the match with an
// existing row to businessId. Designated initializers must follow the order of the members in the
// struct.
CampagneIsar CampagneIsar::fromDomain(const messagerie::Campagne& c) {
    return CampagneIsar{
        .businessId = c.id,
        .nom = c.nom,
        .objet = c.objet,
        .message = c.message,
        .canal = std::string(enumName(c.canal)),
        .statut = std::string(enumName(c.statut)),
        .groupeId = c.groupeId,
        .clientIds = c.clientIds,
        .envoyesCount = c.envoyesCount,
        .erreursCount = c.erreursCount,
        .dateEnvoi = c.dateEnvoi,
        .dateProgrammee = c.dateProgrammee,
        .createdAt = c.createdAt,
        .updatedAt = c.updatedAt,
    };
}

// Counters and dates pass unchecked, so an envoyesCount that was NULL in the store reaches the
// domain as the lowest 64-bit integer, not 0.
messagerie::Campagne CampagneIsar::toDomain() const {
    return messagerie::Campagne{
        .id = businessId,
        .nom = nom,
        .objet = objet,
        .message = message,
        .canal = messagerie::canalDiffusionFromString(canal),
        .statut = messagerie::statutCampagneFromString(statut),
        .groupeId = groupeId,
        .clientIds = clientIds,
        .envoyesCount = envoyesCount,
        .erreursCount = erreursCount,
        .dateEnvoi = dateEnvoi,
        .dateProgrammee = dateProgrammee,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
