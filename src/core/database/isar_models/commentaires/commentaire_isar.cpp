/*
 * Converts comments to rows and back, refusing a comment that has no id before a row is made from
 * it. Reading is more lenient than writing: an absent deleted flag is accepted and filled in.
 */
#include "core/database/isar_models/commentaires/commentaire_isar.h"

#include "core/database/isar_models/business_id_check.h"

namespace tavrin {

const store::CollectionSchema<CommentaireIsar>& CommentaireIsar::schema() {
    using namespace store;
    using R = CommentaireIsar;
    // Properties stand in name order and their position is their number, from businessId at 0 to
    // userName at 8. The test checks this, so a new property belongs at its sorted place.
    static const CollectionSchema<R> s("CommentaireIsar", &R::id, {
        prop("businessId", &R::businessId, Index::uniqueReplace()),
        prop("content", &R::content),
        prop("createdAt", &R::createdAt),
        prop("deleted", &R::deleted),
        prop("targetId", &R::targetId, Index::hash()),
        prop("targetType", &R::targetType, Index::hash()),
        prop("updatedAt", &R::updatedAt),
        prop("userId", &R::userId, Index::hash()),
        prop("userName", &R::userName),
    });
    return s;
}

CommentaireIsar CommentaireIsar::fromDomain(const Commentaire& c) {
    // Comes first so that the exception leaves the caller with no row to put.
    requireBusinessId("CommentaireIsar", c.id);
    return CommentaireIsar{
        .businessId = c.id,
        .targetId = c.targetId,
        .targetType = c.targetType,
        .userId = c.userId,
        .userName = c.userName,
        .content = c.content,
        .createdAt = c.createdAt,
        .updatedAt = c.updatedAt,
        .deleted = c.deleted,
    };
}

// The domain flag is a plain bool, so the optional is settled here; saving the result again stores
// false where the column was NULL.
Commentaire CommentaireIsar::toDomain() const {
    return Commentaire{
        .id = businessId,
        .targetId = targetId,
        .targetType = targetType,
        .userId = userId,
        .userName = userName,
        .content = content,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
        .deleted = deleted.value_or(false),
    };
}

}  // namespace tavrin
