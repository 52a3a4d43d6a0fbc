/*
 * Reads a minimal journal and variants of it with one key replaced, then checks the written keys
 * and the round trip.
 */
#include "features/comptabilite/models/journal.h"

#include <gtest/gtest.h>

namespace tavrin::comptabilite {
namespace {

// Has neither the active flag nor the treasury account, so the plain read shows their defaults.
const Json kJournalTestJson{{"id", "journal_bq"}, {"code", "BQ"}, {"libelle", "Banque"},
                            {"type", "banque"},   {"createdAt", "2025-01-01T00:00:00.000"}};

TEST(JournalJsonTest, ReadingTable) {
    auto with = [](const char* key, Json v) {
        Json j = kJournalTestJson;
        j[key] = std::move(v);
        return j;
    };
    auto j = Journal::fromJson(kJournalTestJson);
    EXPECT_EQ(j.type, TypeJournal::banque);
    EXPECT_TRUE(j.actif);
    EXPECT_FALSE(j.compteTresorerieId);
    // Null counts as missing and gives true; an explicit false is kept.
    EXPECT_TRUE(Journal::fromJson(with("actif", nullptr)).actif);
    EXPECT_FALSE(Journal::fromJson(with("actif", false)).actif);
    // An unknown kind falls back silently, whether it is a wrong case, a prefixed name, a number
    // or null.
    for (Json t : {Json("Banque"), Json("TypeJournal.banque"), Json(2), Json(nullptr)})
        EXPECT_EQ(Journal::fromJson(with("type", t)).type, TypeJournal::operationsDiverses) << t.dump();
    // The fallback of the flag covers absence alone: the text "true" is not converted, it throws.
    EXPECT_THROW(Journal::fromJson(with("actif", "true")), JsonReadError);
    EXPECT_THROW(Journal::fromJson(with("compteTresorerieId", 5)), JsonReadError);
    EXPECT_THROW(Journal::fromJson(with("createdAt", "x")), JsonReadError);
    EXPECT_THROW(Journal::fromJson(with("code", nullptr)), JsonReadError);

    Json out = j.toJson();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
    // The order matters here too: it is the order in which toJson assigns the keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "code", "libelle", "type", "compteTresorerieId", "actif",
                                              "createdAt"}));
    EXPECT_TRUE(out["compteTresorerieId"].is_null());
    EXPECT_EQ(Journal::fromJson(out), j);
}

}  // namespace
}  // namespace tavrin::comptabilite
