/*
 * Checks how a price group, and an article's price for a group, are read from JSON and written
 * back: which keys are required, what a missing one becomes and which number forms pass. The
 * second test installs a manual clock around a single read, because missing dates fall back to the
 * current time.
 */
#include "features/catalogue/models/article_groupe_prix.h"
#include "features/catalogue/models/groupe_prix.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

namespace tavrin::catalogue {
namespace {

TEST(GroupePrixJson, DefaultsRequiredKeysAndIntegerRank) {
    const Json minimal = {{"id", "g1"}, {"nom", "Pro"}, {"createdAt", "2024-01-01"}, {"updatedAt", "2024-01-01T00:00:00Z"}};
    GroupePrix g = GroupePrix::fromJson(minimal);
    EXPECT_EQ(g.pourcentageReduction, 0);
    EXPECT_EQ(g.remiseDefaut, 0);
    EXPECT_TRUE(g.actif);
    EXPECT_EQ(g.ordre, 0);
    EXPECT_EQ(g.createdBy, "");
    EXPECT_EQ(g.createdByName, "Inconnu");

    Json j = minimal;
    j["ordre"] = 2;
    j["pourcentageReduction"] = 10;
    EXPECT_EQ(GroupePrix::fromJson(j).ordre, 2);
    EXPECT_EQ(GroupePrix::fromJson(j).pourcentageReduction, 10.0);
    // Integer and floating kinds are told apart here, while the integer 10 above is accepted for a
    // field held as a double.
    j["ordre"] = 2.0;
    EXPECT_THROW(GroupePrix::fromJson(j), JsonReadError);
    for (const char* key : {"id", "nom", "createdAt", "updatedAt"}) {
        Json missing = minimal;
        missing.erase(key);
        EXPECT_THROW(GroupePrix::fromJson(missing), JsonReadError) << key;
    }

    g.description = "Tarif pro";
    g.updatedBy = "u";
    Json written = g.toJson();
    // Fields without a value are written as null, not left out: updatedByName is unset here and
    // still counts among the 13.
    ASSERT_EQ(written.size(), 13u);
    EXPECT_TRUE(written["pourcentageReduction"].is_number_float());
    EXPECT_EQ(GroupePrix::fromJson(json::parseText(written.dump())), g);
}

TEST(ArticleGroupePrixJson, MissingDatesAreTheDeviceTimeAndPurchasePriceStaysAbsent) {
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 4, 1, 12)));
    ArticleGroupePrix p = ArticleGroupePrix::fromJson({{"groupePrixId", "g1"}, {"prixVente", 12}});
    // Removed right after the read, so that a failing ASSERT below cannot leave the manual clock
    // in place for later tests.
    Clock::setInstance(nullptr);
    EXPECT_EQ(p.id, "");
    EXPECT_EQ(p.prixVente, 12.0);
    EXPECT_FALSE(p.prixAchat);
    EXPECT_EQ(p.createdAt, DateTime::utc(2024, 4, 1, 12).toLocal());
    EXPECT_EQ(p.updatedAt, p.createdAt);

    Json j = p.toJson();
    ASSERT_EQ(j.size(), 8u);
    EXPECT_TRUE(j["prixAchat"].is_null());
    // The text ends with the zero milliseconds, where a UTC time would end in Z.
    EXPECT_EQ(j["createdAt"].get<std::string>().back(), '0') << "a local time has no zone designator";
    EXPECT_EQ(ArticleGroupePrix::fromJson(json::parseText(j.dump())), p);

    EXPECT_THROW(ArticleGroupePrix::fromJson({{"prixVente", 1}}), JsonReadError);
    EXPECT_THROW(ArticleGroupePrix::fromJson({{"groupePrixId", "g"}}), JsonReadError);
    // A number in quotes is refused, not converted.
    EXPECT_THROW(ArticleGroupePrix::fromJson({{"groupePrixId", "g"}, {"prixVente", "12"}}), JsonReadError);
}

}  // namespace
}  // namespace tavrin::catalogue
