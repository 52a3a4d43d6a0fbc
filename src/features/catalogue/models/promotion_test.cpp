/*
 * Checks the period rules, the switch copy and the JSON form of a promotion. Time is driven by a
 * manual clock: each check moves it to an instant, then asks the three rules together, so that a
 * change in one shows beside the others. The JSON test starts from one valid document and alters
 * it key by key to separate what is required from what has a default.
 */
#include "features/catalogue/models/promotion.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

namespace tavrin::catalogue {
namespace {

// Installs its own manual clock before each test and removes it afterwards, so no test inherits
// the instant set by another.
class PromotionTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(clock); }
    void TearDown() override { Clock::setInstance(nullptr); }

    // Where now stands: the three rules at that instant.
    struct Place {
        bool valide, aVenir, terminee;
        bool operator==(const Place&) const = default;
    };
    // The rules take no instant as argument, so the clock has to be moved before they are called.
    Place at(const Promotion& p, const DateTime& now) {
        clock->set(now);
        return {p.isValide(), p.isAVenir(), p.isTerminee()};
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// Mixes local and UTC dates and leaves description and groupePrixIds unset, so the round trip
// covers both calendars and null. The named fields must stay in the order of their declaration.
Promotion promotionTestSample() {
    return Promotion{.id = "p1",
                     .nom = "Soldes",
                     .dateDebut = DateTime::local(2024, 7, 1, 0, 0),
                     .dateFin = DateTime::local(2024, 7, 31, 23, 59, 59),
                     .typeRemise = TypeRemise::montantFixe,
                     .valeurRemise = 2,
                     .articleIds = {"a1", "a2"},
                     .createdAt = DateTime::local(2024, 6, 1),
                     .updatedAt = DateTime::utc(2024, 6, 2),
                     .createdBy = "u1",
                     .createdByName = "Alice",
                     .updatedBy = "u2",
                     .updatedByName = "Bob"};
}

TEST_F(PromotionTest, BothEndsOfThePeriodBelongToIt) {
    Promotion p = promotionTestSample();
    // One tick on either side of a bound is enough to change the answer.
    const Duration us(1);
    EXPECT_EQ(at(p, p.dateDebut - us), (Place{false, true, false}));
    EXPECT_EQ(at(p, p.dateDebut), (Place{true, false, false}));
    EXPECT_EQ(at(p, DateTime::local(2024, 7, 15, 12)), (Place{true, false, false}));
    EXPECT_EQ(at(p, p.dateFin), (Place{true, false, false}));
    EXPECT_EQ(at(p, p.dateFin + us), (Place{false, false, true}));
    // Instants are compared whatever calendar a bound is held in.
    EXPECT_EQ(at(p, p.dateFin.toUtc()), (Place{true, false, false}));
    // Now the bound is held in UTC and the clock is local, the reverse of the case above.
    p.dateFin = p.dateFin.toUtc();
    EXPECT_EQ(at(p, (p.dateFin + us).toLocal()), (Place{false, false, true}));
}

TEST_F(PromotionTest, SwitchedOffOrUpsideDownPeriods) {
    Promotion off = promotionTestSample().copyWith(false, DateTime::utc(2024, 7, 2));
    EXPECT_EQ(at(off, DateTime::local(2024, 6, 30)), (Place{false, true, false}));
    // Inside the period but switched off, all three rules are false: they do not cover every state
    // between them.
    EXPECT_EQ(at(off, DateTime::local(2024, 7, 15)), (Place{false, false, false}));
    EXPECT_EQ(at(off, DateTime::local(2024, 8, 1)), (Place{false, false, true}));

    Promotion instant = promotionTestSample();
    instant.dateFin = instant.dateDebut;
    // A period whose ends coincide lasts a single instant and is over one tick later.
    EXPECT_EQ(at(instant, instant.dateDebut), (Place{true, false, false}));
    EXPECT_FALSE(at(instant, instant.dateDebut + Duration(1)).valide);

    Promotion reversed = promotionTestSample();
    // With the ends swapped, 15 July is before the start (31 July) and after the end (1 July), so
    // the promotion is both to come and finished, and never valid.
    std::swap(reversed.dateDebut, reversed.dateFin);
    EXPECT_EQ(at(reversed, DateTime::local(2024, 7, 15)), (Place{false, true, true}));
}

TEST_F(PromotionTest, TheSwitchCopyKeepsTheLastModifierAndTheLists) {
    Promotion p = promotionTestSample();
    p.groupePrixIds = std::vector<std::string>{"g1"};
    Promotion c = p.copyWith(false, DateTime::utc(2024, 9, 9));
    EXPECT_FALSE(c.actif);
    EXPECT_EQ(c.updatedAt, DateTime::utc(2024, 9, 9));
    EXPECT_EQ(c.updatedBy, "u2");
    EXPECT_EQ(c.updatedByName, "Bob");
    // Switching back on with the old date must give the first record again, which shows that
    // nothing else was touched.
    EXPECT_EQ(c.copyWith(true, p.updatedAt), p);
}

TEST_F(PromotionTest, JsonRoundTripAndReadingCases) {
    Promotion p = promotionTestSample();
    Json j = p.toJson();
    // Ten keys of its own and six for creation and modification.
    ASSERT_EQ(j.size(), 16u);
    EXPECT_EQ(j["typeRemise"], "montantFixe");
    EXPECT_TRUE(j["groupePrixIds"].is_null());
    EXPECT_EQ(Promotion::fromJson(json::parseText(j.dump())), p);
    p.groupePrixIds = std::vector<std::string>{};
    // An empty list must not come back as unset, although both mean that no group limits the
    // promotion.
    EXPECT_EQ(Promotion::fromJson(p.toJson()).groupePrixIds, std::vector<std::string>{});

    struct Case {
        const char* key;
        Json value;  // null removes the key
        bool fails;
    };
    // One wrong entry is enough to refuse a whole list, as in ["a", 1]. Dates must be in the
    // expected format and numbers unquoted.
    const Case cases[] = {
        {"actif", nullptr, false},     {"groupePrixIds", nullptr, false},   {"articleIds", nullptr, true},
        {"articleIds", {"a", 1}, true}, {"groupePrixIds", {"g", 2}, true},  {"nom", nullptr, true},
        {"dateFin", "31/07/2024", true}, {"valeurRemise", nullptr, true},   {"valeurRemise", "10", true},
        {"typeRemise", 3, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that alterations do not add up.
        Json bad = j;
        if (c.value.is_null()) {
            bad.erase(c.key);
        } else {
            bad[c.key] = c.value;
        }
        if (c.fails) {
            EXPECT_THROW(Promotion::fromJson(bad), JsonReadError) << c.key;
        } else {
            EXPECT_NO_THROW(Promotion::fromJson(bad)) << c.key;
        }
    }

    Json k = j;
    k.erase("actif");
    k.erase("createdBy");
    k.erase("createdByName");
    k["valeurRemise"] = 10;
    Promotion read = Promotion::fromJson(k);
    EXPECT_TRUE(read.actif);
    EXPECT_EQ(read.valeurRemise, 10.0);
    EXPECT_EQ(read.createdBy, "");
    EXPECT_EQ(read.createdByName, "Inconnu");
    // "montant" is close to a known name but not equal to it, so it takes the default.
    for (auto [text, expected] : {std::pair{"Pourcentage", TypeRemise::pourcentage},
                                  {"montant", TypeRemise::pourcentage}, {"montantFixe", TypeRemise::montantFixe}}) {
        k["typeRemise"] = text;
        EXPECT_EQ(Promotion::fromJson(k).typeRemise, expected) << text;
    }
    // This text form carries the type's name in front, unlike the bare name written to JSON.
    EXPECT_EQ(enumToString(TypeRemise::montantFixe), "TypeRemise.montantFixe");
}

}  // namespace
}  // namespace tavrin::catalogue
