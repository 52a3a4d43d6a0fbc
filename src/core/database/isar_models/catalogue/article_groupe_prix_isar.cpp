/*
 * Copies an article's price for one group between the domain record and its stored row, and
 * describes that row to the store. The domain id travels in businessId, so the store's integer key
 * never reaches the domain record. Both conversions copy field by field and check nothing.
 */
#include "core/database/isar_models/catalogue/article_groupe_prix_isar.h"

namespace tavrin {

const store::CollectionSchema<ArticleGroupePrixIsar>& ArticleGroupePrixIsar::schema() {
    using namespace store;
    using P = ArticleGroupePrixIsar;
    // Built on the first call, then shared by reference. The unique index on businessId makes a
    // new row replace the one with the same identifier; articleId and groupePrixId may repeat.
    static const CollectionSchema<P> s("ArticleGroupePrixIsar", &P::id, {
        prop("businessId", &P::businessId, Index::uniqueReplace()),
        prop("articleId", &P::articleId, Index::hash()),
        prop("groupePrixId", &P::groupePrixId, Index::hash()),
        prop("groupePrixNom", &P::groupePrixNom),
        prop("prixVente", &P::prixVente),
        prop("prixAchat", &P::prixAchat),
        prop("createdAt", &P::createdAt, Index::value()),
        prop("updatedAt", &P::updatedAt),
    });
    return s;
}

ArticleGroupePrixIsar ArticleGroupePrixIsar::fromDomain(const catalogue::ArticleGroupePrix& p) {
    ArticleGroupePrixIsar r;
    r.businessId = p.id;
    r.articleId = p.articleId;
    r.groupePrixId = p.groupePrixId;
    r.groupePrixNom = p.groupePrixNom;
    r.prixVente = p.prixVente;
    r.prixAchat = p.prixAchat;
    r.createdAt = p.createdAt;
    r.updatedAt = p.updatedAt;
    return r;
}

catalogue::ArticleGroupePrix ArticleGroupePrixIsar::toDomain() const {
    catalogue::ArticleGroupePrix p;
    p.id = businessId;
    p.articleId = articleId;
    p.groupePrixId = groupePrixId;
    p.groupePrixNom = groupePrixNom;
    p.prixVente = prixVente;
    p.prixAchat = prixAchat;
    p.createdAt = createdAt;
    p.updatedAt = updatedAt;
    return p;
}

}  // namespace tavrin
