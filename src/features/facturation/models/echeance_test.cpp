/*
 * Checks an instalment's status, days late, label and JSON form under a manual clock. The status
 * cases are a table of settled amounts and offsets from the fixed time, each run against a planned
 * amount of 1000. The JSON test covers a full round trip, the defaults of a minimal object and
 * inputs that must be refused.
 */
#include "features/facturation/models/echeance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/clock.h"

namespace tavrin::facturation {
namespace {

using namespace std::chrono_literals;

class EcheanceTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(clock); }
    void TearDown() override { Clock::setInstance(nullptr); }
    const DateTime now = DateTime::local(2025, 3, 1, 12, 0);
    // Starts from the member above, which must therefore stay declared first.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(now);

    Echeance make(double prevu, double regle, DateTime due) {
        return Echeance{.id = "e", .factureId = "f", .factureNumero = "FAC-1", .clientId = "c", .clientNom = "C",
                        .numeroEcheance = 2, .totalEcheances = 3, .dateEcheance = due, .montantPrevu = prevu,
                        .montantRegle = regle};
    }
};

TEST_F(EcheanceTest, StatusFromAmountsAndDeviceClock) {
    struct Cas {
        double regle;
        Duration decalage;  // due date minus now
        StatutEcheance statut;
        std::int64_t jours;
    };
    // The rows sit on either side of each limit: a remainder of 0.005 or 0.02 around the paid
    // threshold, and 7 or 8 whole days around the due window. The third row is late by 100 days,
    // yet its partial payment decides the status. In the fourth, 53 hours late count as 2 days.
    const Cas cas[] = {
        {999.995, -1000h, StatutEcheance::payee, 0},
        {999.98, 48h, StatutEcheance::partiellementPayee, 0},
        {400, -2400h, StatutEcheance::partiellementPayee, 100},
        {0, -(53h), StatutEcheance::enRetard, 2},
        {0, -10h, StatutEcheance::due, 0},
        {0, 191h, StatutEcheance::due, 0},      // 7 days 23 hours ahead
        {0, 193h, StatutEcheance::aVenir, 0},   // 8 days 1 hour ahead
        {0, 0h, StatutEcheance::due, 0},
    };
    for (const Cas& c : cas) {
        Echeance e = make(1000, c.regle, now + c.decalage);
        EXPECT_EQ(e.statut(), c.statut) << c.regle << " " << c.decalage.count();
        EXPECT_EQ(e.joursRetard(), c.jours) << c.regle << " " << c.decalage.count();
        // Being paid and having the status payee must agree in every row.
        EXPECT_EQ(e.estPayee(), c.statut == StatutEcheance::payee);
    }
}

TEST_F(EcheanceTest, Libelle) {
    Echeance e = make(1, 0, now);
    EXPECT_EQ(e.libelle(), "Échéance 2/3");
    e.numeroEcheance = 10;
    e.totalEcheances = 12;
    EXPECT_EQ(e.libelle(), "Échéance 10/12");
}

TEST_F(EcheanceTest, JsonRoundTripDefaultsAndFailures) {
    Echeance e = make(1000, 250, DateTime::utc(2025, 4, 1));
    e.dateReglement = DateTime::local(2025, 3, 2, 9);
    e.modeReglement = "especes";
    e.relanceIds = {"r1"};
    e.nombreRelances = 1;
    Json j = e.toJson();
    // Sixteen stored fields plus the derived montantRestant and statut.
    ASSERT_EQ(j.size(), 18u);
    EXPECT_EQ(j["montantRestant"], 750.0);
    EXPECT_EQ(j["statut"], "partiellementPayee");
    EXPECT_EQ(j["dateEcheance"], "2025-04-01T00:00:00.000Z");
    EXPECT_TRUE(j["numeroEcheance"].is_number_integer());
    EXPECT_EQ(j["derniereRelance"], nullptr);
    // The derived keys match after the round trip because they are computed again from the same
    // amounts and clock.
    EXPECT_EQ(Echeance::fromJson(j).toJson(), j);

    Json min = {{"id", "e"}, {"factureId", "f"}, {"factureNumero", "N"}, {"clientId", "c"}, {"clientNom", "C"},
                {"dateEcheance", "2025-04-01"}, {"montantPrevu", 10}, {"montantRestant", 3}, {"statut", "payee"}};
    Echeance m = Echeance::fromJson(min);
    EXPECT_EQ(m.numeroEcheance, 1);
    EXPECT_EQ(m.totalEcheances, 1);
    EXPECT_EQ(m.nombreRelances, 0);
    EXPECT_EQ(m.montantRegle, 0);
    // The date is a month ahead and nothing is settled, so the status is aVenir. The given
    // montantRestant of 3 is not read either.
    EXPECT_EQ(m.statut(), StatutEcheance::aVenir);  // the input's "statut" is ignored

    // 2.0 is refused although its value is whole, because the JSON type is a real. The other
    // changes remove a required key or give a date, list item or text of the wrong form.
    for (auto change : {+[](Json& k) { k["numeroEcheance"] = 2.0; }, +[](Json& k) { k.erase("montantPrevu"); },
                        +[](Json& k) { k["dateEcheance"] = "01/04/2025"; },
                        +[](Json& k) { k["relanceIds"] = Json::array({3}); },
                        +[](Json& k) { k["modeReglement"] = 1; }}) {
        Json k = min;
        change(k);
        EXPECT_THROW(Echeance::fromJson(k), JsonReadError) << k.dump();
    }
}

}  // namespace
}  // namespace tavrin::facturation
