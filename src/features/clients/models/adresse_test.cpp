/*
 * Checks the one-line text, the emptiness test and the JSON form of an address.
 */
#include "features/clients/models/adresse.h"

#include <gtest/gtest.h>

namespace tavrin::clients {
namespace {

TEST(AdresseTest, FormattedJoinsThePresentParts) {
    struct Case {
        Adresse a;
        std::string expected;
        bool empty;
    };
    // Fields a row leaves out are absent. The row with two "" fields shows that an empty string
    // adds neither a part nor a separator, while the single space of the last row is kept as it
    // is.
    std::vector<Case> cases = {
        {{.ville = "Douala", .codePostal = "237"}, "237 Douala", false},
        {{.ville = "Douala"}, "Douala", false},
        {{.codePostal = "237"}, "237", false},
        {{.adresse = "1 rue X", .ville = "Yaoundé", .pays = "Cameroun"}, "1 rue X, Yaoundé, Cameroun", false},
        {{}, "", true},
        {{.adresse = "", .ville = ""}, "", true},
        {{.pays = " "}, " ", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.formatted(), c.expected);
        EXPECT_EQ(c.a.isEmpty(), c.empty) << c.expected;
    }
}

TEST(AdresseTest, JsonWritesAllFourKeysAndRefusesNonText) {
    Adresse a{.ville = "Douala"};
    EXPECT_EQ(json::dumpCompact(a.toJson()), R"({"adresse":null,"ville":"Douala","codePostal":null,"pays":null})");
    auto back = Adresse::fromJson(a.toJson());
    EXPECT_EQ(back.ville, "Douala");
    EXPECT_FALSE(back.adresse);
    EXPECT_THROW(Adresse::fromJson(Json::parse(R"({"ville": 12})")), JsonReadError);
    // An unknown key is ignored whatever its kind; the same number under "ville" fails the read.
    EXPECT_NO_THROW(Adresse::fromJson(Json::parse(R"({"autre": 12})")));
}

}  // namespace
}  // namespace tavrin::clients
