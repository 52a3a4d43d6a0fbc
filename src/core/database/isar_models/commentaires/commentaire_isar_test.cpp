#include "core/database/isar_models/commentaires/commentaire_isar.h"

#include <gtest/gtest.h>

#include "core/database/isar_models/business_id_check.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

// Leaves updatedAt and deleted unset, so tests that need them set them afterwards.
Commentaire commentaireIsarTestComment(std::string id, std::string targetType, std::string targetId) {
    return Commentaire{.id = std::move(id), .targetId = std::move(targetId), .targetType = std::move(targetType),
                       .userId = "usr_1", .userName = "Alice", .content = "Vu", .createdAt = DateTime::local(2025, 5, 1)};
}

class CommentaireIsarTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so rows do not carry over between tests.
    testing::TempStore st{{&CommentaireIsar::schema()}};
    store::Collection<CommentaireIsar> col() { return st->collection<CommentaireIsar>(); }
};

TEST_F(CommentaireIsarTest, PropertiesInNameOrder) {
    const auto& s = CommentaireIsar::schema();
    const char* names[] = {"businessId", "content",   "createdAt", "deleted", "targetId",
                           "targetType", "updatedAt", "userId",    "userName"};
    ASSERT_EQ(s.columns().size(), 9u);
    // Position equals number: content, second in the list, must have number 1.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.propertyId(names[i]), i) << names[i];
    EXPECT_EQ(s.column("targetId").index.type, store::Index::Type::hash);
    EXPECT_EQ(s.column("userId").index.type, store::Index::Type::hash);
}

TEST_F(CommentaireIsarTest, RoundTripAbsentFlagAndTargetQueries) {
    auto deleted = commentaireIsarTestComment("cmt_1", "article", "art_1");
    deleted.deleted = true;
    // The non-zero last argument makes the comparison below sensitive to loss in the finest part
    // of the time.
    deleted.updatedAt = DateTime::local(2025, 5, 2, 0, 0, 0, 0, 3);
    auto key = col().put(CommentaireIsar::fromDomain(deleted));
    EXPECT_EQ(col().get(key)->toDomain(), deleted);
    col().put(CommentaireIsar::fromDomain(commentaireIsarTestComment("cmt_2", "article", "art_2")));
    col().put(CommentaireIsar::fromDomain(commentaireIsarTestComment("cmt_3", "client", "art_1")));

    // Changes the stored row directly, because fromDomain copies a plain bool and so leaves the
    // flag set to true or false.
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"CommentaireIsar\" SET \"deleted\" = NULL, \"updatedAt\" = NULL WHERE id = ?", {key});
    });
    auto back = col().get(key)->toDomain();
    EXPECT_FALSE(back.deleted);
    EXPECT_FALSE(back.updatedAt);

    // Conditions add up: cmt_2 shares only the type and cmt_3 only the target, so cmt_1 alone
    // matches both.
    auto rows = col().query()
                    .where(CommentaireIsar::targetIdEqualTo("art_1"))
                    .where(CommentaireIsar::targetTypeEqualTo("article"))
                    .findAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].businessId, "cmt_1");
    // Target types are compared with case, so Article does not find article.
    EXPECT_EQ(col().query().where(CommentaireIsar::targetTypeEqualTo("Article")).count(), 0);
}

TEST_F(CommentaireIsarTest, CommentsWithoutIdAreRefusedInsteadOfReplacingEachOther) {
    Json noId{{"targetId", "art_1"}, {"targetType", "article"}, {"createdAt", "2025-05-01T10:00:00.000Z"}};
    auto first = Commentaire::fromJson(noId);
    EXPECT_THROW(CommentaireIsar::fromDomain(first), EmptyBusinessIdError);
    // If nothing were thrown, the message check would be skipped silently; the EXPECT_THROW above
    // covers that case.
    try {
        CommentaireIsar::fromDomain(first);
    } catch (const EmptyBusinessIdError& e) {
        EXPECT_EQ(std::string(e.what()), "CommentaireIsar : identifiant vide, enregistrement refusé (businessId \"\")");
    }
    EXPECT_EQ(col().count(), 0);
}

}  // namespace
}  // namespace tavrin
