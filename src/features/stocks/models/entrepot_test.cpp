/*
 * Checks how places that hold stock are read, written and copied. Most of the cases concern the
 * kind of place, whose text is accepted in many spellings and under two keys, in contrast to other
 * fields, where a value of the wrong kind must fail. A manual clock, set before a test and given
 * up after it, fixes the time used for missing dates.
 */
#include "features/stocks/models/entrepot.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

// Records and changes are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin::stocks {
namespace {

class EntrepotTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 3, 1, 8, 30))); }
    void TearDown() override { Clock::setInstance(nullptr); }
};

TEST_F(EntrepotTest, EmptyObjectReadsDefaultsAndNowByTheDeviceClock) {
    Entrepot e = Entrepot::fromJson(Json::object());
    EXPECT_EQ(e.id, "");
    EXPECT_EQ(e.nom, "");
    EXPECT_EQ(e.code, "");
    EXPECT_EQ(e.type, TypeEmplacement::entrepot);
    EXPECT_FALSE(e.adresse || e.description || e.responsableId || e.responsableNom || e.capacite || e.updatedAt);
    EXPECT_TRUE(e.actif);
    EXPECT_EQ(e.createdAt, DateTime::now());
    // The clock was set from a UTC time, yet the date read as now must be in local form.
    EXPECT_FALSE(e.createdAt.isUtc());
}

TEST_F(EntrepotTest, TypeTextsAreReadLeniently) {
    struct Case {
        // Held as JSON and not as text, so that the table can include a number and a boolean.
        Json value;
        TypeEmplacement expected;
    };
    // Case, outer spaces and the separators "_", "-" and space make no difference. A word in
    // between or a dot does: "TypeEmplacement.pointVente" keeps its dot and matches nothing, so
    // the enumeration's own text form is not readable here.
    const Case cases[] = {
        {"pointVente", TypeEmplacement::pointVente},
        {"pdv", TypeEmplacement::pointVente},
        {"PDV", TypeEmplacement::pointVente},
        {"  point_vente ", TypeEmplacement::pointVente},
        {"Point-Vente", TypeEmplacement::pointVente},
        {"POINT VENTE", TypeEmplacement::pointVente},
        {"p_d-v", TypeEmplacement::pointVente},
        {"Point de vente", TypeEmplacement::entrepot},
        {"TypeEmplacement.pointVente", TypeEmplacement::entrepot},
        {"entrepot", TypeEmplacement::entrepot},
        {"", TypeEmplacement::entrepot},
        {42, TypeEmplacement::entrepot},
        {true, TypeEmplacement::entrepot},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Entrepot::fromJson({{"type", c.value}}).type, c.expected) << c.value.dump();
    }
}

TEST_F(EntrepotTest, TypeWinsOverTheOlderTypeEmplacementKey) {
    EXPECT_EQ(Entrepot::fromJson({{"typeEmplacement", "pdv"}}).type, TypeEmplacement::pointVente);
    // A null "type" does not win over the older key; only a real value does, as the next check
    // shows.
    EXPECT_EQ(Entrepot::fromJson({{"type", nullptr}, {"typeEmplacement", "pdv"}}).type, TypeEmplacement::pointVente);
    EXPECT_EQ(Entrepot::fromJson({{"type", "entrepot"}, {"typeEmplacement", "pdv"}}).type, TypeEmplacement::entrepot);
}

TEST_F(EntrepotTest, ValuesAndFallbacks) {
    Entrepot e = Entrepot::fromJson(
        {{"capacite", 500}, {"actif", nullptr}, {"createdAt", "abc"}, {"updatedAt", "abc"}, {"adresse", "Rue 1"}});
    // The document holds the integer 500, which is accepted and widened to a double.
    EXPECT_DOUBLE_EQ(*e.capacite, 500.0);
    EXPECT_TRUE(e.actif);
    // Unreadable date text is tolerated: createdAt becomes now and updatedAt stays empty, whereas
    // the next test shows that a number or a boolean in their place fails.
    EXPECT_EQ(e.createdAt, DateTime::now());
    EXPECT_FALSE(e.updatedAt);
    EXPECT_EQ(e.adresse, "Rue 1");
}

TEST_F(EntrepotTest, ValueOfTheWrongKindFails) {
    // One wrong field per object, so that a case passes only because of that field. The texts
    // "false" and "500" show that no conversion from text is attempted for booleans and numbers.
    for (const Json& j : {Json{{"actif", "false"}}, Json{{"nom", 3}}, Json{{"capacite", "500"}},
                          Json{{"createdAt", 20240101}}, Json{{"updatedAt", false}}}) {
        EXPECT_THROW(Entrepot::fromJson(j), JsonReadError) << j.dump();
    }
}

TEST_F(EntrepotTest, JsonWritesEveryKeyInOrderAndReadsBack) {
    Entrepot bare{.id = "E1", .nom = "Dépôt", .code = "DEP-1", .type = TypeEmplacement::pointVente,
                  .createdAt = DateTime::utc(2024, 1, 2, 3, 4, 5)};
    Json j = bare.toJson();
    std::vector<std::string> keys;
    // Collected in iteration order, because comparing two JSON objects might not reveal a changed
    // order. Keys sorted by name would put "actif" first and fail the check below.
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "nom", "code", "type", "adresse", "description", "responsableId",
                                              "responsableNom", "capacite", "actif", "createdAt", "updatedAt"}));
    EXPECT_EQ(j["type"], "pointVente");
    EXPECT_TRUE(j["adresse"].is_null() && j["capacite"].is_null() && j["updatedAt"].is_null());
    // A UTC date is written with three decimals and a final Z, even when the milliseconds are
    // zero.
    EXPECT_EQ(j["createdAt"], "2024-01-02T03:04:05.000Z");

    Entrepot full = bare;
    full.adresse = "Rue 1";
    full.description = "Grand";
    full.responsableId = "U1";
    full.responsableNom = "Awa";
    full.capacite = 12.5;
    full.actif = false;
    // A local time with small parts after the seconds, in contrast to the whole-second UTC date of
    // createdAt.
    full.updatedAt = DateTime::local(2024, 2, 3, 4, 5, 6, 7, 8);
    Entrepot back = Entrepot::fromJson(full.toJson());
    EXPECT_EQ(back.toJson(), full.toJson());
    // Compared directly as well, because a part of the date lost in writing would be missing from
    // both JSON forms and go unnoticed above.
    EXPECT_EQ(back.updatedAt, full.updatedAt);
}

TEST_F(EntrepotTest, CopyReplacesGivenFieldsOnly) {
    Entrepot e{.id = "E1", .nom = "A", .code = "C", .adresse = "Rue", .capacite = 3.0};
    // A set of changes in which nothing is given; the copy must equal its source, update time
    // included.
    Entrepot same = e.copyWith({.nom = std::nullopt});
    EXPECT_EQ(same.toJson(), e.toJson());
    Entrepot off = e.copyWith({.actif = false});
    EXPECT_FALSE(off.actif);
    // With the one changed field put back, comparing the full JSON proves that the copy altered
    // nothing else.
    off.actif = true;
    EXPECT_EQ(off.toJson(), e.toJson());
    Entrepot changed = e.copyWith({.nom = "B", .type = TypeEmplacement::pointVente, .capacite = 9.0,
                                   .updatedAt = DateTime::now()});
    EXPECT_EQ(changed.nom, "B");
    EXPECT_EQ(changed.type, TypeEmplacement::pointVente);
    EXPECT_EQ(changed.capacite, 9.0);
    // The address was not among the changes and must survive next to those that were.
    EXPECT_EQ(changed.adresse, "Rue");
    EXPECT_EQ(changed.updatedAt, DateTime::now());
}

TEST_F(EntrepotTest, TextFormOfTheType) {
    EXPECT_EQ(enumToString(TypeEmplacement::pointVente), "TypeEmplacement.pointVente");
}

}  // namespace
}  // namespace tavrin::stocks

#pragma GCC diagnostic pop
