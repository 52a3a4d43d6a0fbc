/*
 * Checks the JSON form of two records: a comment, both read and written, and a deletion journal
 * entry, which is only written. The comment cases start from one shared sample and alter copies of
 * it. Key lists are compared in order, so moving an assignment in either toJson fails a test.
 */
#include "core/models/commentaire.h"

#include <gtest/gtest.h>

#include "core/models/journal_operation.h"

namespace tavrin {
namespace {

// An undeleted comment as stored: neither "updatedAt" nor "_deleted" is there.
const Json kCommentaireTestJson{{"id", "cmt_1"},          {"targetId", "art_1"}, {"targetType", "article"},
                                {"userId", "usr_1"},      {"userName", "Alice"}, {"content", "Rayon B"},
                                {"createdAt", "2025-05-01T10:00:00.000Z"}};

TEST(CommentaireJsonTest, OnlyTheBooleanTrueReadsAsDeleted) {
    // Sets one key on a copy, so the shared sample stays as it is.
    auto with = [](const char* key, Json v) {
        Json j = kCommentaireTestJson;
        j[key] = std::move(v);
        return j;
    };
    EXPECT_FALSE(Commentaire::fromJson(kCommentaireTestJson).deleted);
    EXPECT_FALSE(Commentaire::fromJson(with("_deleted", "true")).deleted);
    EXPECT_FALSE(Commentaire::fromJson(with("_deleted", 1)).deleted);
    EXPECT_FALSE(Commentaire::fromJson(with("_deleted", false)).deleted);
    EXPECT_TRUE(Commentaire::fromJson(with("_deleted", true)).deleted);
}

TEST(CommentaireJsonTest, ReadingTableAndTheWrittenForm) {
    auto c = Commentaire::fromJson(kCommentaireTestJson);
    EXPECT_FALSE(c.updatedAt);
    EXPECT_EQ(c.createdAt, DateTime::utc(2025, 5, 1, 10));
    Json j = c.toJson();
    // The flag is left out, while the absent date still gets its key, with null.
    EXPECT_TRUE(j.find("_deleted") == j.end());
    ASSERT_TRUE(j.contains("updatedAt"));
    EXPECT_TRUE(j["updatedAt"].is_null());
    EXPECT_EQ(Commentaire::fromJson(j), c);

    c.deleted = true;
    // A local time, so the text expected below has no trailing Z, unlike the sample's UTC date.
    c.updatedAt = DateTime::local(2025, 5, 2, 8);
    j = c.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "targetId", "targetType", "userId", "userName", "content",
                                              "createdAt", "updatedAt", "_deleted"}));
    EXPECT_EQ(j["_deleted"], true);
    EXPECT_EQ(j["updatedAt"], "2025-05-02T08:00:00.000");
    EXPECT_EQ(Commentaire::fromJson(j), c);

    // A missing or unreadable date and a text of another type throw; a missing or null text reads
    // as empty.
    Json noCreated = kCommentaireTestJson;
    noCreated.erase("createdAt");
    EXPECT_THROW(Commentaire::fromJson(noCreated), JsonReadError);
    Json bad = kCommentaireTestJson;
    bad["createdAt"] = "pas une date";
    EXPECT_THROW(Commentaire::fromJson(bad), JsonReadError);
    bad = kCommentaireTestJson;
    bad["content"] = 5;
    EXPECT_THROW(Commentaire::fromJson(bad), JsonReadError);
    Json noId = kCommentaireTestJson;
    noId.erase("id");
    noId["userName"] = nullptr;
    auto anonymous = Commentaire::fromJson(noId);
    EXPECT_EQ(anonymous.id, "");
    EXPECT_EQ(anonymous.userName, "");
}

TEST(JournalOperationTest, WritesEightKeysWithANullNameAndAZoneLessDate) {
    // The action and the user are left out here, so the checks below see their defaults.
    JournalOperation op{.id = "f47ac10b-58cc-4372-a567-0e02b2c3d479", .collection = "articles",
                        .recordId = "art_1", .date = DateTime::local(2025, 5, 3, 14, 5)};
    Json j = op.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "action", "collection", "recordId", "recordNom", "userId",
                                              "userName", "date"}));
    EXPECT_TRUE(j["recordNom"].is_null());
    EXPECT_EQ(j["action"], "delete");
    EXPECT_EQ(j["userId"], "system");
    EXPECT_EQ(j["userName"], "Système");
    EXPECT_EQ(j["date"], "2025-05-03T14:05:00.000");
    // The same instant held in UTC must give the same text, since toJson converts to local time
    // before writing.
    op.date = op.date.toUtc();
    EXPECT_EQ(op.toJson()["date"], "2025-05-03T14:05:00.000");
    op.recordNom = "Vis 6 mm";
    EXPECT_EQ(op.toJson()["recordNom"], "Vis 6 mm");
}

}  // namespace
}  // namespace tavrin
