/*
 * Checks the identity, the defaults and the JSON form of a shared variant. Since equality looks at
 * the identifier alone, the other fields are compared one by one or through their JSON.
 */
#include "features/catalogue/models/variante.h"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>

#include "platform/clock.h"

namespace tavrin::catalogue {
namespace {

TEST(Variante, EqualityIsByIdentifierOnlyAndTextForm) {
    Variante a{.id = "V1", .nom = "N1"};
    Variante b{.id = "V1", .nom = "Autre"};
    // Identifiers are case-sensitive: "v1" is another variant than "V1".
    Variante c{.id = "v1", .nom = "N1"};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The hash must agree with equality for this to work: a and b fall together, c stays apart,
    // which leaves two.
    std::unordered_set<Variante> set{a, b, c};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(a.toString(), "Variante(id: V1, nom: N1)");
}

TEST(Variante, AnEmptyFormReadsDefaultsAndBothClocks) {
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 5, 5, 5, 5)));
    Variante v = Variante::fromJson(Json::object());
    Clock::setInstance(nullptr);
    EXPECT_EQ(v.id, "");
    EXPECT_EQ(v.nom, "");
    EXPECT_TRUE(v.actif);
    EXPECT_EQ(v.createdBy, "");
    EXPECT_EQ(v.createdByName, "Inconnu");
    // One instant, two forms: createdAt is expected in local time, updatedAt in UTC.
    EXPECT_EQ(v.createdAt, DateTime::utc(2024, 5, 5, 5, 5).toLocal());
    EXPECT_EQ(v.updatedAt, DateTime::utc(2024, 5, 5, 5, 5));
}

TEST(Variante, JsonRoundTripFieldByFieldAndWrongKinds) {
    Variante v{.id = "V1",
               .nom = "Rouge",
               .actif = false,
               .createdAt = DateTime::local(2024, 1, 1, 10),
               .updatedAt = DateTime::utc(2024, 1, 2, 10),
               .createdBy = "u",
               .createdByName = "U"};
    Json j = v.toJson();
    ASSERT_EQ(j.size(), 12u);
    EXPECT_EQ(j["createdAt"], "2024-01-01T10:00:00.000");
    EXPECT_TRUE(j["codeBarre"].is_null());
    Variante back = Variante::fromJson(json::parseText(j.dump()));
    // Comparing back with v directly would pass on a matching id alone.
    EXPECT_EQ(back.toJson(), j);
    EXPECT_FALSE(back.createdAt.isUtc());

    // A key may be missing, but when present its value must have the right kind and, for a date,
    // be readable.
    for (auto [key, value] : {std::pair<const char*, Json>{"nom", 3}, {"actif", "oui"}, {"createdAt", 12},
                              {"updatedAt", "pas une date"}}) {
        Json bad = j;
        bad[key] = value;
        EXPECT_THROW(Variante::fromJson(bad), JsonReadError) << key;
    }
}

}  // namespace
}  // namespace tavrin::catalogue
