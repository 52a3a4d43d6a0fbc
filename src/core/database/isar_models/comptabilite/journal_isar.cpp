/*
 * Maps an accounting journal to its stored row and back, and lists the row's properties and
 * indexes for the store. The journal type crosses as its value name.
 */
#include "core/database/isar_models/comptabilite/journal_isar.h"

namespace tavrin {

const store::CollectionSchema<JournalIsar>& JournalIsar::schema() {
    using namespace store;
    using R = JournalIsar;
    // Keep the list in name order, since positions serve as property ids. `type` and
    // `compteTresorerieId` have no index here.
    static const CollectionSchema<R> s("JournalIsar", &R::id, {
        prop("actif", &R::actif, Index::value()),
        prop("businessId", &R::businessId, Index::uniqueReplace()),
        prop("code", &R::code, Index::value()),
        prop("compteTresorerieId", &R::compteTresorerieId),
        prop("createdAt", &R::createdAt, Index::value()),
        prop("libelle", &R::libelle, Index::value()),
        prop("type", &R::type),
    });
    return s;
}

JournalIsar JournalIsar::fromDomain(const comptabilite::Journal& j) {
    return JournalIsar{
        .businessId = j.id,
        .code = j.code,
        .libelle = j.libelle,
        .type = std::string(enumName(j.type)),
        .compteTresorerieId = j.compteTresorerieId,
        .actif = j.actif,
        .createdAt = j.createdAt,
    };
}

// An unknown type text does not fail: "xyz" would read as `operationsDiverses`, and storing that
// journal again would write the fallback name over the old text.
comptabilite::Journal JournalIsar::toDomain() const {
    return comptabilite::Journal{
        .id = businessId,
        .code = code,
        .libelle = libelle,
        .type = enumFromNameOr(type, comptabilite::TypeJournal::operationsDiverses),
        .compteTresorerieId = compteTresorerieId,
        .actif = actif,
        .createdAt = createdAt,
    };
}

}  // namespace tavrin
