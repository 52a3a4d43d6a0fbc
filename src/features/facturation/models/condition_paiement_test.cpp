/*
 * Checks due dates at the awkward ends of the calendar, the content of the built-in terms, and how
 * terms are read from and written to JSON. The due dates come from a table of cases run through
 * one loop. The other two tests install a manual clock to make the time stamps predictable and
 * take it away again.
 */
#include "features/facturation/models/condition_paiement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/services/mongo_sync_service.h"
#include "platform/clock.h"

namespace tavrin::facturation {
namespace {

using namespace std::chrono_literals;

// Adds days as 24-hour steps, as the code under test does, so the expected instants hold in a time
// zone with daylight saving too.
DateTime conditionTestJours(const DateTime& d, int jours) { return d + 24h * jours; }

TEST(ConditionPaiementTest, DueDateRulesAcrossMonthEndsDecemberAndLeapFebruary) {
    struct Cas {
        TypeEcheance type;
        std::int64_t jours;
        std::optional<std::int64_t> jourFixe;
        DateTime debut;
        DateTime attendu;
    };
    // In the fixe cases the days are added first. 25 November plus 10 is 5 December, past the 3rd,
    // so month 13 gives 3 January 2025. From 2 April, day 31 isn't past, and 31 April rolls to 1
    // May; 30 February 2025 rolls to 2 March in the same way. Day 0 is before 20 March, so day 0
    // of April gives 31 March.
    const Cas cas[] = {
        {TypeEcheance::net, 30, {}, DateTime::local(2025, 1, 15, 10, 30),
         conditionTestJours(DateTime::local(2025, 1, 15, 10, 30), 30)},
        {TypeEcheance::finDeMois, 30, {}, DateTime::local(2025, 1, 10, 9),
         conditionTestJours(DateTime::local(2025, 1, 31), 30)},
        {TypeEcheance::finDeMois, 0, {}, DateTime::local(2024, 2, 10), DateTime::local(2024, 2, 29)},
        {TypeEcheance::finDeMois, 30, {}, DateTime::local(2024, 12, 5),
         conditionTestJours(DateTime::local(2024, 12, 31), 30)},
        {TypeEcheance::fixe, 30, {}, DateTime::local(2025, 1, 10), DateTime::local(2025, 2, 15)},
        {TypeEcheance::fixe, 30, {}, DateTime::local(2025, 1, 20), DateTime::local(2025, 3, 15)},
        {TypeEcheance::fixe, 10, 3, DateTime::local(2024, 11, 25), DateTime::local(2025, 1, 3)},
        {TypeEcheance::fixe, 0, 12, DateTime::local(2025, 5, 12, 17, 45), DateTime::local(2025, 5, 12)},
        {TypeEcheance::fixe, 0, 31, DateTime::local(2025, 4, 2), DateTime::local(2025, 5, 1)},
        {TypeEcheance::fixe, 0, 30, DateTime::local(2025, 2, 10), DateTime::local(2025, 3, 2)},
        {TypeEcheance::fixe, 0, 0, DateTime::local(2025, 3, 20), DateTime::local(2025, 3, 31)},
    };
    for (const Cas& c : cas) {
        // The share is filled in but plays no part in the date.
        EcheanceCondition e{.pourcentage = 100, .jours = c.jours, .type = c.type, .jourFixe = c.jourFixe};
        EXPECT_EQ(e.calculerDateEcheance(c.debut), c.attendu)
            << enumName(c.type) << " " << c.debut.toIso8601String();
    }
    // The finDeMois example lands on 2 March 2025 at midnight.
    EcheanceCondition fdm{.pourcentage = 100, .jours = 30, .type = TypeEcheance::finDeMois};
    // Written as plain numbers, without the helper: 28 days after 31 January 2025 is 28 February,
    // and two more make 2 March.
    const DateTime r = fdm.calculerDateEcheance(DateTime::local(2025, 1, 10, 9));
    EXPECT_EQ(r.month(), 3);
    EXPECT_EQ(r.day(), 2);
}

TEST(ConditionPaiementTest, BuiltInTerms) {
    auto clock = std::make_shared<ManualClock>(DateTime::utc(2025, 3, 1, 8));
    Clock::setInstance(clock);
    auto a = ConditionPaiement::conditionsParDefaut();
    // One second between the calls shows that the list is built again with a new reading, not kept
    // from the first call.
    clock->advance(1s);
    auto b = ConditionPaiement::conditionsParDefaut();
    // Removed before the checks, because a failed ASSERT leaves the test at once and would skip a
    // reset placed after it.
    Clock::setInstance(nullptr);

    ASSERT_EQ(a.size(), 6u);
    const char* ids[] = {"cp_immediat", "cp_15j", "cp_30j", "cp_30_60", "cp_30_60_90", "cp_fdm_30"};
    const char* codes[] = {"IMM", "15J", "30J", "30-60", "30-60-90", "FDM30"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(a[i].id, ids[i]);
        EXPECT_EQ(a[i].code, codes[i]);
        EXPECT_TRUE(a[i].actif);
        // Exactly one default, the immediate payment.
        EXPECT_EQ(a[i].parDefaut, i == 0);
        EXPECT_EQ(a[i].escompte, 0);
        EXPECT_EQ(a[i].createdAt, DateTime::utc(2025, 3, 1, 8).toLocal());
        EXPECT_EQ(a[i].updatedAt, a[i].createdAt);
        // No built-in term uses a fixed day.
        for (const auto& e : a[i].echeances) EXPECT_FALSE(e.jourFixe);
        EXPECT_EQ(b[i].createdAt, a[i].createdAt + 1s);
    }
    EXPECT_EQ(a[0].nom, "Paiement immédiat");
    EXPECT_EQ(a[5].nom, "Fin de mois + 30");
    EXPECT_EQ(a[5].echeances[0].type, TypeEcheance::finDeMois);
    const auto& e3 = a[4].echeances;
    ASSERT_EQ(e3.size(), 3u);
    EXPECT_EQ(e3[2].pourcentage, 33.34);
    // Compared with a small tolerance, since 33.33 and 33.34 have no exact binary form; the 33.34
    // makes up the missing hundredth.
    EXPECT_DOUBLE_EQ(e3[0].pourcentage + e3[1].pourcentage + e3[2].pourcentage, 100);
    EXPECT_EQ(e3[2].jours, 90);
}

TEST(ConditionPaiementTest, JsonDefaultsRoundTripAndFailures) {
    // Stops the time, so that the default createdAt equals a later call to now().
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2025, 3, 1, 12)));
    // The three required keys alone; the checks that follow list the defaults.
    ConditionPaiement c = ConditionPaiement::fromJson({{"id", "cp"}, {"code", "C"}, {"nom", "N"}});
    EXPECT_FALSE(c.description);
    EXPECT_TRUE(c.echeances.empty());
    EXPECT_EQ(c.escompte, 0);
    EXPECT_EQ(c.joursEscompte, 0);
    EXPECT_TRUE(c.actif);
    EXPECT_FALSE(c.parDefaut);
    EXPECT_EQ(c.createdAt, MongoSyncService::now());
    EXPECT_TRUE(c.updatedAt.isUtc());

    // A null flag is read like an absent one. "Fixe" with a capital isn't a known name, so that
    // instalment becomes net, and the whole number 50 is accepted for the share.
    Json nulls = {{"id", "cp"}, {"code", "C"}, {"nom", "N"}, {"actif", nullptr}, {"parDefaut", nullptr},
                  {"echeances", Json::array({{{"pourcentage", 50}, {"jours", 30}},
                                             {{"pourcentage", 50}, {"jours", 60}, {"type", "Fixe"}},
                                             {{"pourcentage", 0}, {"jours", 1}, {"type", "fixe"}, {"jourFixe", 31}}})}};
    c = ConditionPaiement::fromJson(nulls);
    EXPECT_TRUE(c.actif);
    EXPECT_FALSE(c.parDefaut);
    ASSERT_EQ(c.echeances.size(), 3u);
    EXPECT_EQ(c.echeances[0].pourcentage, 50.0);
    EXPECT_EQ(c.echeances[1].type, TypeEcheance::net);
    EXPECT_EQ(c.echeances[2].jourFixe, 31);
    Json w = c.toJson();
    // Defaults are written out: the type appears though the input had none, and an absent fixed
    // day becomes null.
    EXPECT_EQ(w["echeances"][0], Json({{"pourcentage", 50.0}, {"jours", 30}, {"type", "net"}, {"jourFixe", nullptr}}));
    // Reading the written form and writing it again must change nothing.
    EXPECT_EQ(ConditionPaiement::fromJson(w).toJson(), w);

    // 30.0 is refused for a count of days although 50 passes for a share: an integer can stand for
    // a double, not the reverse. The first three changes sit inside an instalment and show that
    // its errors come out through the term's fromJson.
    for (auto change : {+[](Json& k) { k["echeances"][0]["jours"] = 30.0; },
                        +[](Json& k) { k["echeances"][0].erase("jours"); },
                        +[](Json& k) { k["echeances"][0].erase("pourcentage"); },
                        +[](Json& k) { k["joursEscompte"] = 2.5; }, +[](Json& k) { k["actif"] = "oui"; },
                        +[](Json& k) { k["createdAt"] = "demain"; }, +[](Json& k) { k.erase("nom"); }}) {
        // Starts again from the valid input, so each failure has a single cause.
        Json k = nulls;
        change(k);
        EXPECT_THROW(ConditionPaiement::fromJson(k), JsonReadError) << k.dump();
    }
    Clock::setInstance(nullptr);
}

}  // namespace
}  // namespace tavrin::facturation
