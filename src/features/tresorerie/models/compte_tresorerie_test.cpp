/*
 * Fixes how a treasury account is read from JSON, written back and copied. The JSON tests run on a
 * manual clock set to 1 March 2025, 08:30 UTC, which is the time the reader must give to missing
 * dates. The copy test supplies its own date and needs no clock. Together they settle which bad
 * values fall back to a default, which ones throw, and in what order the keys are written.
 */
#include "features/tresorerie/models/compte_tresorerie.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace tavrin::tresorerie {
namespace {

// The clock is shared by the whole process, so TearDown withdraws the manual one before other
// tests run. gtest builds a new fixture for each test, and the member exists before SetUp installs
// it.
class CompteTresorerieJsonTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(clock); }
    void TearDown() override { Clock::setInstance(nullptr); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 3, 1, 8, 30));
};

TEST_F(CompteTresorerieJsonTest, OnlyTheThreeRequiredKeysReadAsAnActiveBankAccountStampedNow) {
    // A braced list made up of pairs that start with a text becomes a JSON object, not an array.
    auto c = CompteTresorerie::fromJson(Json{{"id", "cpt_1"}, {"numero", "BQ-001"}, {"nom", "SGBC"}});
    EXPECT_EQ(c.type, TypeCompte::banque);
    EXPECT_EQ(c.soldeInitial, 0.0);
    EXPECT_EQ(c.soldeCourant, 0.0);
    EXPECT_EQ(c.devise, "FCFA");
    EXPECT_EQ(c.statut, StatutCompte::actif);
    EXPECT_TRUE(c.estActif && c.peutEncaisser && c.peutDecaisser);
    EXPECT_FALSE(c.estParDefaut);
    EXPECT_FALSE(c.banque || c.numeroCompte || c.operateurMobile || c.numeroTelephone || c.description);
    EXPECT_EQ(c.createdAt, DateTime::utc(2025, 3, 1, 8, 30));
    EXPECT_EQ(c.updatedAt, c.createdAt);
    // The Z marks a UTC time. A local time is written without it, as the round-trip test shows
    // with updatedAt.
    EXPECT_EQ(c.toJson()["createdAt"], "2025-03-01T08:30:00.000Z");
}

TEST_F(CompteTresorerieJsonTest, ReadingTable) {
    const Json base{{"id", "cpt_1"}, {"numero", "CA-002"}, {"nom", "Caisse"}};
    // Works on a copy of base, so each case changes a single key and the others stay valid.
    auto with = [&](const char* key, Json v) {
        Json j = base;
        j[key] = std::move(v);
        return j;
    };
    // Names are matched with their case: "Caisse" is not "caisse" and reads as banque. The number
    // 1 is not taken as a position in the enum either, although caisse stands at position 1.
    EXPECT_EQ(CompteTresorerie::fromJson(with("type", "Caisse")).type, TypeCompte::banque);
    EXPECT_EQ(CompteTresorerie::fromJson(with("type", 1)).type, TypeCompte::banque);
    EXPECT_EQ(CompteTresorerie::fromJson(with("type", "mobileMoney")).type, TypeCompte::mobileMoney);
    EXPECT_EQ(CompteTresorerie::fromJson(with("statut", "ferme")).statut, StatutCompte::actif);
    EXPECT_EQ(CompteTresorerie::fromJson(with("statut", "cloture")).statut, StatutCompte::cloture);
    // Null counts as missing and gives the default, while an empty text is a value and is kept.
    EXPECT_EQ(CompteTresorerie::fromJson(with("devise", nullptr)).devise, "FCFA");
    EXPECT_EQ(CompteTresorerie::fromJson(with("devise", "")).devise, "");
    EXPECT_FALSE(CompteTresorerie::fromJson(with("estActif", false)).estActif);

    auto integer = CompteTresorerie::fromJson(with("soldeInitial", 25000));
    EXPECT_EQ(integer.soldeInitial, 25000.0);
    // The reader turns the integer 25000 into a double, so the number comes back out in floating
    // form.
    EXPECT_TRUE(integer.toJson()["soldeInitial"].is_number_float());

    // A present value of the wrong type throws here instead of falling back. Were "false" replaced
    // by the default true, an account meant to be out of use would read as active.
    EXPECT_THROW(CompteTresorerie::fromJson(with("estActif", "false")), JsonReadError);
    EXPECT_THROW(CompteTresorerie::fromJson(with("banque", 12)), JsonReadError);
    EXPECT_THROW(CompteTresorerie::fromJson(with("createdAt", "hier")), JsonReadError);
    EXPECT_THROW(CompteTresorerie::fromJson(with("soldeCourant", "10")), JsonReadError);
    for (const char* key : {"id", "numero", "nom"}) {
        Json j = base;
        j.erase(key);
        EXPECT_THROW(CompteTresorerie::fromJson(j), JsonReadError) << key;
        // For a required key null is as bad as a missing key, unlike the null for devise above.
        EXPECT_THROW(CompteTresorerie::fromJson(with(key, nullptr)), JsonReadError) << key;
    }
}

TEST_F(CompteTresorerieJsonTest, WritesNineteenKeysInOrderAndReadsThemBack) {
    // Many of these values differ from the reader's defaults, so a key lost on either side shows
    // in the last comparison: a dropped devise would come back as FCFA instead of XAF. The empty
    // description must come back as an empty text, not as none.
    CompteTresorerie c{.id = "cpt_2", .numero = "MM-001", .nom = "Orange", .type = TypeCompte::mobileMoney,
                       .operateurMobile = "Orange Money", .numeroTelephone = "+237 6", .soldeInitial = 10,
                       .soldeCourant = 12.5, .devise = "XAF", .statut = StatutCompte::inactif, .estActif = false,
                       .peutDecaisser = false, .description = "", .estParDefaut = true,
                       .createdAt = DateTime::utc(2025, 1, 2, 3, 4, 5, 6), .updatedAt = DateTime::local(2025, 1, 3)};
    Json j = c.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // This order holds only while Json keeps its keys as they were inserted; a type that sorts
    // them would put "banque" first.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "numero", "nom", "type", "banque", "numeroCompte",
                                              "operateurMobile", "numeroTelephone", "soldeInitial", "soldeCourant",
                                              "devise", "statut", "estActif", "peutEncaisser", "peutDecaisser",
                                              "description", "estParDefaut", "createdAt", "updatedAt"}));
    EXPECT_EQ(j["type"], "mobileMoney");
    EXPECT_TRUE(j["banque"].is_null());
    EXPECT_EQ(j["updatedAt"], "2025-01-03T00:00:00.000");
    EXPECT_EQ(CompteTresorerie::fromJson(j), c);
}

TEST(CompteTresorerieCopyTest, KeepsWhatIsNotGivenAndClearsTheOptionalTextsGivenAsNone) {
    CompteTresorerie bank{.id = "cpt_1", .numero = "BQ-001", .nom = "SGBC", .banque = "SGBC",
                          .numeroCompte = "FR76", .soldeInitial = 500, .soldeCourant = 700, .description = "d",
                          .createdAt = DateTime::utc(2025, 1, 1)};
    // Zero is a given value, so the balance is really set to 0 and not kept at 700.
    auto zero = bank.copyWith({.soldeCourant = 0.0});
    EXPECT_EQ(zero.soldeCourant, 0.0);
    EXPECT_EQ(zero.soldeInitial, 500.0);
    EXPECT_EQ(zero.banque, "SGBC");
    EXPECT_EQ(zero.description, "d");

    // The inner type is spelled out so that the outer optional is filled with an empty inner one.
    // A bare std::nullopt would leave the outer one empty, and the field would be kept.
    auto cash = bank.copyWith({.type = TypeCompte::caisse,
                               .banque = std::optional<std::string>{},
                               .numeroCompte = std::optional<std::string>{},
                               .description = std::optional<std::string>{}});
    EXPECT_EQ(cash.type, TypeCompte::caisse);
    EXPECT_FALSE(cash.banque);
    EXPECT_FALSE(cash.numeroCompte);
    EXPECT_FALSE(cash.description);
    EXPECT_EQ(cash.numero, "BQ-001");
    EXPECT_EQ(cash.createdAt, bank.createdAt);

    auto renamed = bank.copyWith({.nom = "Afriland", .banque = std::optional<std::string>("Afriland")});
    EXPECT_EQ(renamed.banque, "Afriland");
    EXPECT_EQ(renamed.numeroCompte, "FR76");
}

}  // namespace
}  // namespace tavrin::tresorerie
