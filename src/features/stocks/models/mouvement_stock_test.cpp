/*
 * Checks the JSON form of a stock movement, the fallbacks and failures of its reader, and the
 * values derived from it. The cases run on a fixed clock, because a missing or unparseable date
 * reads as the current time. Most tests build a small record or JSON object and look at one rule,
 * often through a local table of cases; the round trip uses the shared sample that has every field
 * set.
 */
#include "features/stocks/models/mouvement_stock.h"

#include <gtest/gtest.h>

#include <memory>

#include "features/stocks/models/mouvement_stock_test_data.h"
#include "platform/clock.h"

// Records are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin::stocks {
namespace {

using fournisseurs::CanalCommunication;

// The manual clock stands at noon UTC on 1 June 2024, so DateTime::now() gives the same value in
// the reader and in the expectation that follows. It is installed before each test and taken out
// afterwards, so that it does not outlive the fixture.
class MouvementStockTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 6, 1, 12))); }
    void TearDown() override { Clock::setInstance(nullptr); }
};

// A channel set on an exit or a transfer adds no key, and an entry without a channel leaves the
// key out instead of writing null. Only the first case therefore reaches 43.
TEST_F(MouvementStockTest, KeysDependOnTypeAndChannel) {
    struct Case {
        TypeMouvement type;
        std::optional<CanalCommunication> canal;
        std::size_t keys;
    };
    const Case cases[] = {
        {TypeMouvement::entree, CanalCommunication::whatsapp, 43},
        {TypeMouvement::entree, std::nullopt, 42},
        {TypeMouvement::sortie, CanalCommunication::sms, 42},
        {TypeMouvement::transfert, CanalCommunication::mail, 42},
    };
    for (const auto& c : cases) {
        MouvementStock m{.id = "M", .type = c.type, .canalCommunication = c.canal};
        Json j = m.toJson();
        EXPECT_EQ(j.size(), c.keys) << enumToString(c.type);
        EXPECT_EQ(j.contains("canalCommunication"), c.keys == 43);
        if (c.keys == 43) {
            // The last key is the one inserted last, which shows that the object keeps insertion
            // order and that the channel is appended after the fixed keys.
            EXPECT_EQ((--j.end()).key(), "canalCommunication");
            EXPECT_EQ(j["canalCommunication"], "whatsapp");
        }
    }
    // The default type is entree but no channel is set, so the fixed list ends the object with
    // motifAnnulation.
    MouvementStock bare{.id = "M"};
    Json j = bare.toJson();
    EXPECT_EQ(j.begin().key(), "id");
    EXPECT_EQ((--j.end()).key(), "motifAnnulation");
    EXPECT_EQ(j["lignes"], Json::array());
    EXPECT_EQ(j["livraisons"], Json::array());
    EXPECT_EQ(j["soumissionDemandee"], false);
    EXPECT_TRUE(j["timestampsOperations"].is_null() && j["commandeId"].is_null() && j["updatedAt"].is_null());
    // A zero amount must still be written as a floating-point number, not as an integer.
    EXPECT_TRUE(j["montantTotal"].is_number_float());
}

TEST_F(MouvementStockTest, EmptyObjectReadsADraftEntryDatedNow) {
    MouvementStock m = MouvementStock::fromJson(Json::object());
    EXPECT_EQ(m.id, "");
    EXPECT_EQ(m.reference, "");
    EXPECT_EQ(m.type, TypeMouvement::entree);
    EXPECT_EQ(m.statut, StatutDemande::brouillon);
    EXPECT_EQ(m.date, DateTime::now());
    EXPECT_EQ(m.createdAt, DateTime::now());
    EXPECT_EQ(m.montantTotal + m.tva + m.montantTTC, 0.0);
    EXPECT_TRUE(m.lignes.empty() && m.livraisons.empty());
    EXPECT_FALSE(m.soumissionDemandee || m.soumissionConfirmee);
    EXPECT_FALSE(m.fournisseurCode || m.canalCommunication || m.commandeId || m.updatedAt || m.dateCommande ||
                 m.timestampsOperations || m.utilisateursOperations || m.motifAnnulation);
}

// Names match by exact case and without the type prefix. A number or null also falls back on the
// default here, whereas a wrong kind in fields such as reference or montantTotal throws.
TEST_F(MouvementStockTest, EnumerationsReadByExactNameAndFallBack) {
    struct Case {
        Json type;
        TypeMouvement expected;
    };
    for (const auto& c : {Case{"sortie", TypeMouvement::sortie}, Case{"transfert", TypeMouvement::transfert},
                          Case{"Sortie", TypeMouvement::entree}, Case{"TypeMouvement.sortie", TypeMouvement::entree},
                          Case{1, TypeMouvement::entree}, Case{nullptr, TypeMouvement::entree}})
        EXPECT_EQ(MouvementStock::fromJson({{"type", c.type}}).type, c.expected) << c.type.dump();
    EXPECT_EQ(MouvementStock::fromJson({{"statut", "livree"}}).statut, StatutDemande::livree);
    EXPECT_EQ(MouvementStock::fromJson({{"statut", "Livree"}}).statut, StatutDemande::brouillon);
    EXPECT_EQ(MouvementStock::fromJson({{"statut", "bcEnvoye"}}).statut, StatutDemande::bcEnvoye);
    // The text form carries the type name, but the reader does not accept it:
    // "TypeMouvement.sortie" above reads as entree.
    EXPECT_EQ(enumToString(TypeMouvement::entree), "TypeMouvement.entree");
    EXPECT_EQ(enumToString(StatutDemande::bcEnvoye), "StatutDemande.bcEnvoye");
}

// The first case gives no type, so the default entree applies and the channel is read. "SMS" and
// "fax" match no channel name and leave the field empty rather than failing.
TEST_F(MouvementStockTest, ChannelIsReadForEntriesOnly) {
    EXPECT_EQ(MouvementStock::fromJson({{"canalCommunication", "mail"}}).canalCommunication, CanalCommunication::mail);
    EXPECT_FALSE(MouvementStock::fromJson({{"type", "entree"}, {"canalCommunication", "SMS"}}).canalCommunication);
    EXPECT_FALSE(MouvementStock::fromJson({{"type", "entree"}, {"canalCommunication", "fax"}}).canalCommunication);
    EXPECT_FALSE(MouvementStock::fromJson({{"type", "sortie"}, {"canalCommunication", "sms"}}).canalCommunication);
    EXPECT_FALSE(
        MouvementStock::fromJson({{"type", "transfert"}, {"canalCommunication", "sms"}}).canalCommunication);
}

TEST_F(MouvementStockTest, SupplierCodeFallsBackOnTheOlderKey) {
    EXPECT_EQ(MouvementStock::fromJson({{"fournisseur", "F9"}}).fournisseurCode, "F9");
    EXPECT_EQ(MouvementStock::fromJson({{"fournisseur", "F9"}, {"fournisseurCode", "F1"}}).fournisseurCode, "F1");
    // A null under the newer key counts as absent, so the older key is still used.
    EXPECT_EQ(MouvementStock::fromJson({{"fournisseur", "F9"}, {"fournisseurCode", nullptr}}).fournisseurCode, "F9");
    EXPECT_FALSE(MouvementStock::fromJson(Json::object()).fournisseurCode);
}

TEST_F(MouvementStockTest, DatesAmountsAndWrongKinds) {
    // The unparseable text "abc" is tolerated in both dates, with different results: date becomes
    // now and dateCommande stays empty. The whole number 1500 is accepted for an amount. The
    // nested braces build a list of one delivery that has only an id.
    MouvementStock m = MouvementStock::fromJson(
        {{"date", "abc"}, {"dateCommande", "abc"}, {"montantTotal", 1500}, {"livraisons", {{{"id", "L"}}}}});
    EXPECT_EQ(m.date, DateTime::now());
    EXPECT_FALSE(m.dateCommande);
    EXPECT_EQ(m.montantTotal, 1500.0);
    ASSERT_EQ(m.livraisons.size(), 1u);
    EXPECT_EQ(m.livraisons[0].dateReception, DateTime::now());
    EXPECT_TRUE(m.livraisons[0].lignesRecues.empty());
    // Each object has one value of the wrong kind. A date given as a number throws although bad
    // text does not, and the last case puts the text "2" two lists down to show that the error
    // comes up through the delivery to the movement.
    for (const Json& j : {Json{{"montantTotal", "1500"}}, Json{{"soumissionDemandee", "true"}},
                          Json{{"lignes", Json::object()}}, Json{{"lignes", {1}}}, Json{{"reference", 5}},
                          Json{{"timestampsOperations", Json::array()}}, Json{{"date", 20240101}},
                          Json{{"livraisons", {{{"lignesRecues", {{{"quantiteRecue", "2"}}}}}}}}})
        EXPECT_THROW(MouvementStock::fromJson(j), JsonReadError) << j.dump();
}

// An operation map that is present but empty must not collapse into an absent one, in either
// direction.
TEST_F(MouvementStockTest, AbsentAndEmptyOperationMapsStayDistinct) {
    MouvementStock m = MouvementStock::fromJson({{"timestampsOperations", Json::object()}});
    ASSERT_TRUE(m.timestampsOperations);
    EXPECT_TRUE(m.timestampsOperations->empty());
    EXPECT_FALSE(m.utilisateursOperations);
    Json back = m.toJson();
    EXPECT_EQ(back["timestampsOperations"], Json::object());
    EXPECT_TRUE(back["utilisateursOperations"].is_null());
}

TEST_F(MouvementStockTest, RoundTripKeepsEveryField) {
    MouvementStock m = mouvementStockTestFull();
    Json j = m.toJson();
    // The sample is an entry with a channel, hence the 42 fixed keys plus one.
    EXPECT_EQ(j.size(), 43u);
    MouvementStock back = MouvementStock::fromJson(j);
    // The comparison is between the two JSON forms, so a field left out of toJson would go
    // unnoticed here; the key count above helps to cover that.
    EXPECT_EQ(back.toJson(), j);
    EXPECT_EQ(back.createdAt, m.createdAt);
    EXPECT_EQ(back.lignes[0].quantiteRecue, 8.0);

    // A channel on a non-entry is written nowhere, so it does not come back.
    m.type = TypeMouvement::sortie;
    // The exit is written without the key, and the reader would ignore it for an exit anyway.
    EXPECT_FALSE(MouvementStock::fromJson(m.toJson()).canalCommunication);
}

// With 10 ordered at 2.5, the four cases are 10 × 2.5 = 25, 8 × 2.5 = 20, 8 × 3 = 24 and 10 × 3 =
// 30, which covers both factors falling back together and separately.
TEST_F(MouvementStockTest, RealAmountOfALine) {
    struct Case {
        std::optional<double> recue;
        std::optional<double> prixReel;
        double expected;
    };
    for (const auto& c : {Case{std::nullopt, std::nullopt, 25}, Case{8.0, std::nullopt, 20}, Case{8.0, 3.0, 24},
                          Case{std::nullopt, 3.0, 30}}) {
        LigneMouvement l{.quantite = 10, .prixUnitaire = 2.5, .quantiteRecue = c.recue, .prixUnitaireReel = c.prixReel};
        EXPECT_DOUBLE_EQ(l.montantReel(), c.expected);
    }
}

// The same partial delivery counts for an entry and not for an exit, and a transfer does not count
// even when delivered.
TEST_F(MouvementStockTest, StockImpact) {
    struct Case {
        TypeMouvement type;
        StatutDemande statut;
        bool expected;
    };
    for (const auto& c : {Case{TypeMouvement::transfert, StatutDemande::livree, false},
                          Case{TypeMouvement::sortie, StatutDemande::partiellementLivree, false},
                          Case{TypeMouvement::sortie, StatutDemande::livree, true},
                          Case{TypeMouvement::entree, StatutDemande::partiellementLivree, true},
                          Case{TypeMouvement::entree, StatutDemande::livree, true},
                          Case{TypeMouvement::entree, StatutDemande::validee, false}}) {
        MouvementStock m{.type = c.type, .statut = c.statut};
        EXPECT_EQ(m.impacteStock(), c.expected) << enumName(c.type) << " " << enumName(c.statut);
    }
}

TEST_F(MouvementStockTest, StatusColour) {
    // Both flags default to false, so calls that give only a state test the plain colour table.
    auto colour = [](StatutDemande s, bool demandee = false, bool confirmee = false) {
        MouvementStock m{.statut = s};
        m.soumissionDemandee = demandee;
        m.soumissionConfirmee = confirmee;
        return m.statutColor();
    };
    EXPECT_EQ(colour(StatutDemande::brouillon, true, false), 0xFFFFC107u);
    EXPECT_EQ(colour(StatutDemande::brouillon, true, true), 0xFFBDBDBDu);
    EXPECT_EQ(colour(StatutDemande::brouillon), 0xFFBDBDBDu);
    EXPECT_EQ(colour(StatutDemande::soumise, true, false), 0xFFFF9800u);
    const std::pair<StatutDemande, std::uint32_t> table[] = {
        {StatutDemande::demandeDestockageEnAttente, 0xFFFF9800}, {StatutDemande::enAnalyse, 0xFFFF9800},
        {StatutDemande::demandeDestockageValidee, 0xFF4CAF50},   {StatutDemande::livree, 0xFF4CAF50},
        {StatutDemande::demandeDestockageRejetee, 0xFFF44336},   {StatutDemande::refusee, 0xFFF44336},
        {StatutDemande::enAttenteTransfert, 0xFF2196F3},         {StatutDemande::enCours, 0xFF2196F3},
        {StatutDemande::bcEnvoye, 0xFF2196F3},                   {StatutDemande::validee, 0xFF03A9F4},
        {StatutDemande::enLivraison, 0xFF00BCD4},                {StatutDemande::partiellementLivree, 0xFF9C27B0},
        {StatutDemande::annulee, 0xFF9E9E9E},
    };
    // Together with the draft and soumise checks above, the table covers all fifteen states; a new
    // state needs a row here.
    for (const auto& [s, c] : table) EXPECT_EQ(colour(s), c) << enumName(s);
}

}  // namespace
}  // namespace tavrin::stocks

#pragma GCC diagnostic pop
