/*
 * Checks the session's calendar-day test, its duration text and its JSON form under a controlled
 * clock and time zone. The fixture puts the process in UTC+1 at half past midnight, where the
 * local and UTC dates differ, so code that mixed them up would fail. Both settings are global to
 * the process, which is why they are undone after each test.
 */
#include "features/ventes/models/session_caisse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/clock.h"

namespace tavrin::ventes {
namespace {

// A fixed device clock in a fixed zone for the duration of one test.
class SessionCaisseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The earlier zone is copied before setenv replaces it, since the pointer from getenv may
        // not survive that call.
        if (const char* old = std::getenv("TZ")) oldTz_ = old;
        setenv("TZ", "Africa/Douala", 1);  // UTC+1 all year
        tzset();
        // Built after tzset, because a local time depends on the zone in force.
        clock_ = std::make_shared<ManualClock>(DateTime::local(2024, 6, 10, 0, 30));
        Clock::setInstance(clock_);
    }
    void TearDown() override {
        Clock::setInstance(nullptr);
        // An unset variable is restored as unset rather than as an empty string, which the C
        // library would treat differently.
        if (oldTz_)
            setenv("TZ", oldTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Fills the required fields and leaves the others at their defaults, which makes an open
    // session without a closing date.
    static SessionCaisse session(DateTime ouverture) {
        return SessionCaisse{.id = "s1", .reference = "S-1", .dateOuverture = ouverture, .fondCaisseInitial = 5000,
                             .caissierId = "u1", .caissierNom = "Awa"};
    }
    // Kept by the fixture so that a test can move the time forward while the code under test reads
    // the same clock.
    std::shared_ptr<ManualClock> clock_;
    std::optional<std::string> oldTz_;
};

TEST_F(SessionCaisseTest, SameDayComparesLocalCalendarDates) {
    // Now is 10 June 00:30 local (9 June 23:30 UTC).
    EXPECT_TRUE(session(DateTime::local(2024, 6, 10, 0, 5)).estDuJour());
    // Forty minutes earlier, yet on the previous date: the rule is the calendar day, not the
    // elapsed time.
    EXPECT_FALSE(session(DateTime::local(2024, 6, 9, 23, 50)).estDuJour());
    // 23:10 UTC on the 9th is 00:10 local on the 10th: today's session.
    EXPECT_TRUE(session(DateTime::utc(2024, 6, 9, 23, 10)).estDuJour());
    // 22:50 UTC is 23:50 local, still the 9th.
    EXPECT_FALSE(session(DateTime::utc(2024, 6, 9, 22, 50)).estDuJour());
    // The same day and month a year earlier, then the same day number a month earlier, show that
    // no part of the date may be left out of the comparison.
    EXPECT_FALSE(session(DateTime::local(2023, 6, 10, 0, 5)).estDuJour());
    EXPECT_FALSE(session(DateTime::local(2024, 5, 10, 0, 5)).estDuJour());
}

TEST_F(SessionCaisseTest, DurationText) {
    const DateTime o = DateTime::local(2024, 6, 9, 20, 0);
    struct Case {
        Duration d;
        const char* text;
    };
    // Covers dropped seconds, hours beyond a day that do not roll over into days, and a closing
    // that precedes the opening.
    const std::vector<Case> cases = {
        {std::chrono::minutes(90), "1h 30min"},
        {std::chrono::seconds(59), "0h 0min"},
        {std::chrono::hours(2) + std::chrono::minutes(5) + std::chrono::seconds(59), "2h 5min"},
        {std::chrono::hours(26), "26h 0min"},
        {-std::chrono::minutes(2), "0h 58min"},
    };
    for (const auto& c : cases) {
        auto s = session(o);
        s.dateFermeture = o + c.d;
        EXPECT_EQ(s.dureeFormatee(), c.text);
    }
    auto ouverte = session(o);
    // Open since 20:00 with the clock at 00:30, hence 4h 30min; 45 minutes more make 5h 15min
    // without touching the session.
    EXPECT_EQ(ouverte.dureeFormatee(), "4h 30min");
    clock_->advance(std::chrono::minutes(45));
    EXPECT_EQ(ouverte.dureeFormatee(), "5h 15min");
}

TEST_F(SessionCaisseTest, JsonReadingAndRoundTrip) {
    const Json base = Json::parse(
        R"({"id":"s1","reference":"S-1","dateOuverture":"2024-06-10T08:00:00","fondCaisseInitial":5000,"caissierId":"u1","caissierNom":"Awa"})");
    const SessionCaisse s = SessionCaisse::fromJson(base);
    EXPECT_EQ(s.statut, StatutCaisse::ouverte);
    EXPECT_EQ(s.totalVentesTTC, 0);
    EXPECT_EQ(s.nombreVentes, 0);
    EXPECT_FALSE(s.dateFermeture);
    const Json written = s.toJson();
    // One key per field of the struct, unset ones included; a field added to the JSON changes this
    // number.
    EXPECT_EQ(written.size(), 26u);
    for (const char* key : {"dateFermeture", "fondCaisseFinal", "ecartCaisse", "noteFermeture", "fermeParId",
                            "fermeParNom", "compteVersementId", "montantVerse", "montantReportANouveau", "updatedAt"})
        EXPECT_TRUE(written.contains(key) && written[key].is_null()) << key;

    struct Case {
        const char* patch;
        bool ok;
    };
    const std::vector<Case> cases = {
        {R"({"statut":"Fermee"})", true},
        {R"({"statut":"closed"})", true},
        {R"({"updatedAt":"yesterday"})", true},
        {R"({"dateFermeture":"yesterday"})", false},
        {R"({"fondCaisseInitial":null})", false},
        {R"({"fondCaisseInitial":"5000"})", false},
        {R"({"caissierNom":1})", false},
        {R"({"nombreVentes":3.0})", false},
        {R"({"totalCB":"1"})", false},
        {R"({"noteOuverture":true})", false},
    };
    for (const auto& c : cases) {
        Json j = base;
        // A merge patch removes a key whose value is null, so the fondCaisseInitial null case
        // tests a missing field, not a null one.
        j.merge_patch(Json::parse(c.patch));
        if (c.ok) {
            // "Fermee" reads as ouverte because value names are matched with their case, and an
            // unknown name takes the default.
            EXPECT_EQ(SessionCaisse::fromJson(j).statut, StatutCaisse::ouverte) << c.patch;
        } else {
            EXPECT_THROW(SessionCaisse::fromJson(j), JsonReadError) << c.patch;
        }
    }

    // The figures agree: a float of 5000 and 7050 in cash make 12050 expected, and 12000 counted
    // leaves a difference of -50.
    auto fermee = s.copyWith({.dateFermeture = DateTime::utc(2024, 6, 10, 18), .fondCaisseFinal = 12000,
                              .ecartCaisse = -50, .totalVentesTTC = 7050, .nombreVentes = 12, .totalEspeces = 7050,
                              .statut = StatutCaisse::fermee, .updatedAt = DateTime::utc(2024, 6, 10, 18)});
    // Passes through text, so the comparison also covers how dates and numbers are printed and
    // parsed.
    const SessionCaisse back = SessionCaisse::fromJson(Json::parse(fermee.toJson().dump()));
    EXPECT_EQ(back, fermee);
    EXPECT_TRUE(back.dateFermeture->isUtc());
    // The opening time was given without a zone, so it comes back as local, while the closing one
    // keeps its UTC mark.
    EXPECT_FALSE(back.dateOuverture.isUtc());
    EXPECT_EQ(back.toJson()["statut"], "fermee");

    // copyWith cannot clear: a closed session set back to open keeps its closing data.
    const auto rouverte = fermee.copyWith({.dateFermeture = std::nullopt, .statut = StatutCaisse::ouverte});
    EXPECT_EQ(rouverte.dateFermeture, fermee.dateFermeture);
    EXPECT_EQ(rouverte.updatedAt, fermee.updatedAt);
    EXPECT_EQ(rouverte.totalEspeces, 7050);
    EXPECT_EQ(enumToString(StatutCaisse::fermee), "StatutCaisse.fermee");
}

}  // namespace
}  // namespace tavrin::ventes
