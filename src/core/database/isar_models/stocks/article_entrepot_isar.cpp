/*
 * Defines the table layout for article prices per warehouse and converts between the domain record
 * and its row. Identifiers are text here, and fromDomain checks the record's own one before
 * building anything.
 */
#include "core/database/isar_models/stocks/article_entrepot_isar.h"

#include "core/database/isar_models/business_id_check.h"

namespace tavrin {

const store::CollectionSchema<ArticleEntrepotIsar>& ArticleEntrepotIsar::schema() {
    using namespace store;
    // Only businessId is unique and replacing. Two records with the same articleId and entrepotId
    // but different identifiers therefore do not replace each other.
    static const CollectionSchema<ArticleEntrepotIsar> s("ArticleEntrepotIsar", &ArticleEntrepotIsar::id, {
        prop("businessId", &ArticleEntrepotIsar::businessId, Index::uniqueReplace()),
        prop("articleId", &ArticleEntrepotIsar::articleId, Index::hash()),
        prop("entrepotId", &ArticleEntrepotIsar::entrepotId, Index::hash()),
        prop("prixAchat", &ArticleEntrepotIsar::prixAchat),
        prop("prixVente", &ArticleEntrepotIsar::prixVente),
        prop("tva", &ArticleEntrepotIsar::tva),
        prop("unite", &ArticleEntrepotIsar::unite),
        prop("createdAt", &ArticleEntrepotIsar::createdAt, Index::value()),
        prop("updatedAt", &ArticleEntrepotIsar::updatedAt),
    });
    return s;
}

ArticleEntrepotIsar ArticleEntrepotIsar::fromDomain(const stocks::ArticleEntrepot& a) {
    // Runs first because businessId decides which row a put replaces: records with an empty
    // identifier would all overwrite one another.
    requireBusinessId("ArticleEntrepotIsar", a.id);
    // Designated initialisers must follow the declaration order of the members, so reordering the
    // struct means reordering this list. Both time stamps are copied from the record, not taken
    // from the clock.
    return ArticleEntrepotIsar{
        .id = store::kAutoIncrement,
        .businessId = a.id,
        .articleId = a.articleId,
        .entrepotId = a.entrepotId,
        .prixAchat = a.prixAchat,
        .prixVente = a.prixVente,
        .tva = a.tva,
        .unite = a.unite,
        .createdAt = a.createdAt,
        .updatedAt = a.updatedAt,
    };
}

// Rebuilds the record without the storage key; an unset updatedAt stays unset.
stocks::ArticleEntrepot ArticleEntrepotIsar::toDomain() const {
    return stocks::ArticleEntrepot{
        .id = businessId,
        .articleId = articleId,
        .entrepotId = entrepotId,
        .prixAchat = prixAchat,
        .prixVente = prixVente,
        .tva = tva,
        .unite = unite,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
